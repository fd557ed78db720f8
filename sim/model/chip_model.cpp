// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/chip_model.h"

namespace lpcsim {
namespace {

std::vector<uint32_t> sectors(std::initializer_list<std::pair<uint32_t, uint32_t>> runs)
{
    std::vector<uint32_t> sizes;
    for (const auto &run : runs)
        sizes.insert(sizes.end(), run.first, run.second);
    return sizes;
}

constexpr uint32_t K = 1024;

// LPC214x / LPC23xx / LPC2103 / LPC2220: boot ROM workspace 0x40000120-0x400001FF (UM10139 ch. 21).
ChipModel arm7Base(const char *name, CoreKind core, uint32_t partId)
{
    ChipModel s;
    s.name = name;
    s.core = core;
    s.partId = partId;
    s.ispWorkspaceLow = 0x40000120;
    s.ispWorkspaceHigh = 0x40000200;
    s.copySizes = {256, 512, 1024, 4096};
    s.copyAlign = 256;
    s.vectorsRemapped = true;
    s.checksumSlot = 0x14;
    s.eraseMicros = 400000;  // LPC214x/LPC23xx: sector or whole chip in 400 ms, 256 bytes in 1 ms
    s.programUnitMicros = 1000;
    s.crpOffset = 0x1FC;           // UM10139, UM10211: CRP1/CRP2/CRP3, no NO_ISP
    s.crp1WriteFloor = 0x40000200;  // "Write to RAM command can not access RAM below 0x4000 0200"
    return s;
}

ChipModel lpc2148()
{
    ChipModel s = arm7Base("lpc2148", CoreKind::Arm7Lpc21xx, 0x0402FF25);
    // 500 KiB for the user: 8 x 4K, 14 x 32K, 5 x 4K; the boot block sits in the top 12 KiB.
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * K}, {14, 32 * K}, {5, 4 * K}})}};
    s.ram = {{0x40000000, 32 * K}, {0x7FD00000, 8 * K}};
    s.bootMajor = 2;
    s.bootMinor = 12;
    s.maxCoreClockHz = 60000000;
    return s;
}

ChipModel lpc2378()
{
    ChipModel s = arm7Base("lpc2378", CoreKind::Arm7Lpc23xx, 0x1700FD25);
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * K}, {14, 32 * K}, {6, 4 * K}})}};
    s.ram = {{0x40000000, 32 * K}, {0x7FD00000, 8 * K}, {0x7FE00000, 16 * K}};
    s.bootMajor = 8;
    s.bootMinor = 2;
    s.maxCoreClockHz = 72000000;
    return s;
}

ChipModel lpc2103()
{
    ChipModel s = arm7Base("lpc2103", CoreKind::Arm7Lpc21xx, 0x0004FF11);
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * K}})}};
    s.ram = {{0x40000000, 8 * K}};
    s.bootMajor = 2;
    s.bootMinor = 11;
    s.eraseMicros = 100000;  // LPC2101/02/03: sector or whole chip in 100 ms
    s.maxCoreClockHz = 70000000;
    return s;
}

ChipModel lpc2220()
{
    ChipModel s = arm7Base("lpc2220", CoreKind::Arm7Lpc21xx, 0x0301FF32);
    s.ram = {{0x40000000, 64 * K}};
    s.externalFlash = true;
    s.sstDeviceId = 0xD7;  // SST39VF040, 512 KiB
    s.eraseMicros = 0;     // no on-chip flash; the SST39VF's own timing is the emulated core's
    s.programUnitMicros = 0;
    s.crpOffset = 0;       // code read protection guards the on-chip flash, which it has none of
    s.bootMajor = 1;
    s.bootMinor = 70;
    s.maxCoreClockHz = 75000000;
    return s;
}

ChipModel lpc4357()
{
    ChipModel s;
    s.name = "lpc4357";
    s.core = CoreKind::CortexM4Lpc43xx;
    s.cortexM = true;
    s.partId = 0xA001C830;
    s.sendsFlashConfig = true;
    s.flashConfig = 0x00;  // 2 x 512 KiB
    const auto layout = sectors({{8, 8 * K}, {7, 64 * K}});
    s.banks = {{"bankA", 0x1A000000, layout}, {"bankB", 0x1B000000, layout}};
    s.bankArgument = true;
    // Local SRAM 32K + 40K, AHB SRAM 48K followed by the 16K ETB SRAM.
    s.ram = {{0x10000000, 32 * K}, {0x10080000, 40 * K}, {0x20000000, 64 * K}};
    s.ispWorkspaceLow = 0x10080000;
    s.ispWorkspaceHigh = 0x10080200;
    s.copySizes = {512, 1024, 4096};
    s.copyAlign = 512;
    s.eraseMicros = 100000;  // LPC18xx/43xx: 100 ms per erase, 1 ms per 512-byte page
    s.programUnitBytes = 512;
    s.programUnitMicros = 1000;
    s.bootMajor = 11;
    s.bootMinor = 2;
    s.hasSerialCommand = true;
    s.checksumSlot = 0x1C;
    s.maxCoreClockHz = 204000000;
    s.crpOffset = 0x2FC;            // UM10503: from the start of the boot bank; no NO_ISP
    s.crp1WriteFloor = 0x10000200;  // unconfirmed: the LPC17xx value
    return s;
}

ChipModel lpc1768()
{
    ChipModel s;
    s.name = "lpc1768";
    s.core = CoreKind::CortexM3Lpc17xx;
    s.cortexM = true;
    s.partId = 0x26013F37;
    s.banks = {{"flash", 0x00000000, sectors({{16, 4 * K}, {14, 32 * K}})}};
    s.ram = {{0x10000000, 32 * K}, {0x2007C000, 32 * K}};
    s.ispWorkspaceLow = 0x10000118;
    s.ispWorkspaceHigh = 0x10000200;
    // MEMMAP 0 (its reset value, kept by the ISP): "a portion of the boot ROM" at 0 (UM10360);
    // 512 bytes as on the LPC11xx/13xx, the size is not given.
    s.bootRomBase = 0x1FFF0000;
    s.romWindowBytes = 512;
    s.copySizes = {256, 512, 1024, 4096};
    s.copyAlign = 256;
    s.eraseMicros = 100000;  // LPC17xx: 100 ms per erase, 1 ms per 256 bytes
    s.programUnitMicros = 1000;
    s.bootMajor = 4;
    s.bootMinor = 3;
    s.hasSerialCommand = true;
    s.checksumSlot = 0x1C;
    s.maxCoreClockHz = 100000000;
    s.crpOffset = 0x2FC;  // UM10360 32.7: CRP1/CRP2/CRP3 and NO_ISP
    s.knowsNoIsp = true;
    s.crp1WriteFloor = 0x10000200;
    return s;
}

// LPC11xx/LPC13xx: flash at 0 in 4 KiB sectors, RAM at 0x10000000, ISP variables at
// 0x1000017C-0x1000025B (UM10398, UM10375).
ChipModel lpc11xxBase(const char *name, CoreKind core, uint32_t partId, uint32_t flashKiB, uint32_t ramKiB)
{
    ChipModel s;
    s.name = name;
    s.core = core;
    s.cortexM = true;
    s.partId = partId;
    s.banks = {{"flash", 0x00000000, sectors({{flashKiB / 4, 4 * K}})}};
    s.ram = {{0x10000000, ramKiB * K}};
    s.ispWorkspaceLow = 0x1000017C;
    s.ispWorkspaceHigh = 0x1000025C;
    // SYSMEMREMAP 0 while ISP runs: "first 512 bytes are re-mapped to boot ROM" (UM10398,
    // UM10375, ISP Compare).
    s.bootRomBase = 0x1FFF0000;
    s.romWindowBytes = 512;
    s.copySizes = {256, 512, 1024, 4096};
    s.copyAlign = 256;
    s.checksumSlot = 0x1C;
    s.eraseMicros = 100000;  // LPC11xx/LPC13xx: 100 ms per erase, 1 ms per 256 bytes
    s.programUnitMicros = 1000;
    s.crpOffset = 0x2FC;  // UM10398, UM10375: CRP1/CRP2/CRP3 and NO_ISP
    s.knowsNoIsp = true;
    s.crp1WriteFloor = 0x10000300;  // UM10398 Table "ISP commands allowed for different CRP levels"
    return s;
}

ChipModel lpc1343()
{
    ChipModel s = lpc11xxBase("lpc1343", CoreKind::CortexM3Lpc13xx, 0x3D00002B, 32, 8);
    s.bootMajor = 5;
    s.bootMinor = 2;
    s.maxCoreClockHz = 72000000;
    return s;
}

ChipModel lpc1114()
{
    // LPC1114FBD48/302 (an LPC1100XL part).
    ChipModel s = lpc11xxBase("lpc1114", CoreKind::CortexM0Lpc11xx, 0x2540102B, 32, 8);
    s.bootMajor = 7;
    s.bootMinor = 1;
    s.hasSerialCommand = true;
    s.maxCoreClockHz = 50000000;
    return s;
}

ChipModel lpc1110()
{
    // LPC1110FD20: 4 KiB of flash in one sector and 1 KiB of RAM, most of it the ROM's.
    ChipModel s = lpc11xxBase("lpc1110", CoreKind::CortexM0Lpc11xx, 0x0A07102B, 4, 1);
    s.copySizes = {256, 512, 1024};
    s.bootMajor = 7;
    s.bootMinor = 1;
    s.maxCoreClockHz = 50000000;
    return s;
}

ChipModel lpc812()
{
    // LPC812M101JDH20: 16 KiB in 1 KiB sectors of 64-byte pages, 4 KiB RAM; the ISP stack
    // grows down from 0x10000270 (at most 540 bytes).
    ChipModel s;
    s.name = "lpc812";
    s.core = CoreKind::CortexM0Lpc8xx;
    s.cortexM = true;
    s.partId = 0x00008122;
    s.banks = {{"flash", 0x00000000, sectors({{16, 1 * K}})}};
    s.ram = {{0x10000000, 4 * K}};
    s.ispWorkspaceLow = 0x10000054;
    s.ispWorkspaceHigh = 0x10000270;
    s.binaryData = true;
    s.pageBytes = 64;
    s.readCrc = true;
    s.copySizes = {64, 128, 256, 512, 1024};
    s.copyAlign = 64;
    s.bootMajor = 13;
    s.bootMinor = 4;
    s.hasSerialCommand = true;
    s.checksumSlot = 0x1C;
    s.maxCoreClockHz = 30000000;
    s.eraseMicros = 100000;  // LPC81x: 100 ms per erase, 1 ms per 64-byte page
    s.programUnitBytes = 64;
    s.programUnitMicros = 1000;
    s.crpOffset = 0x2FC;  // UM10800 25.5.3 (and UM10601): CRP1/CRP2/CRP3 and NO_ISP
    s.knowsNoIsp = true;
    s.crp1WriteFloor = 0x10000300;  // UM10800 Table 311
    return s;
}

ChipModel lpc1857()
{
    // Flash banks, RAM and ROM as the LPC4357, on a Cortex-M3 at up to 180 MHz.
    ChipModel s = lpc4357();
    s.name = "lpc1857";
    s.core = CoreKind::CortexM3Lpc18xx;
    s.partId = 0xF001D830;
    s.flashConfig = 0x00;  // 2 x 512 KiB
    s.bootMajor = 12;
    s.bootMinor = 3;
    s.maxCoreClockHz = 180000000;
    return s;
}

// LPC2148 hardware with a part ID that no catalogue holds.
ChipModel unknownPart()
{
    ChipModel s = lpc2148();
    s.name = "unknown";
    s.partId = 0x1F0FF725;
    return s;
}

// A chip that carries the new boot: two 512 KiB banks of 2 KiB pages.
ChipModel newBootChip()
{
    ChipModel s;
    s.name = "newboot";
    s.core = CoreKind::CortexM4Lpc43xx;
    s.cortexM = true;
    const auto layout = sectors({{256, 2 * K}});
    s.banks = {{"bankA", 0x1A000000, layout}, {"bankB", 0x1B000000, layout}};
    s.ram = {{0x20000000, 64 * K}};
    s.bootMajor = 1;
    s.bootMinor = 0;
    s.checksumSlot = 0x1C;
    s.newBoot = true;
    s.crpOffset = 0;
    return s;
}

}  // namespace

std::vector<std::string> chipModelNames()
{
    return {"lpc2148", "lpc2378", "lpc2103", "lpc2220", "lpc4357", "lpc1768", "lpc1343",
            "lpc1114", "lpc1110", "lpc812",  "lpc1857", "unknown", "newboot"};
}

bool findChipModel(const std::string &name, ChipModel *model)
{
    using Maker = ChipModel (*)();
    static const std::pair<const char *, Maker> makers[] = {
        {"lpc2148", lpc2148}, {"lpc2378", lpc2378}, {"lpc2103", lpc2103},
        {"lpc2220", lpc2220}, {"lpc4357", lpc4357}, {"lpc1768", lpc1768},
        {"lpc1343", lpc1343}, {"lpc1114", lpc1114}, {"lpc1110", lpc1110},
        {"lpc812", lpc812},   {"lpc1857", lpc1857},
        {"unknown", unknownPart}, {"newboot", newBootChip},
    };
    for (const auto &m : makers) {
        if (name == m.first) {
            *model = m.second();
            return true;
        }
    }
    return false;
}

uint32_t sstSizeForDevice(uint8_t deviceId)
{
    switch (deviceId) {
    case 0xD4: return 64 * K;
    case 0xD5: return 128 * K;
    case 0xD6: return 256 * K;
    case 0xD7: return 512 * K;
    default: return 0;
    }
}

bool setFlashConfig(ChipModel *model, uint32_t config)
{
    // UM10503 / UM10430, "Read Part Identification number": each bank is 8 x 8 KiB and then
    // 64 KiB sectors, as many as the configuration leaves.
    struct Config {
        uint32_t word;
        uint32_t bigSectors;
        bool bankB;
    };
    static const Config configs[] = {{0x00, 7, true}, {0x22, 5, true}, {0x44, 3, true}, {0x80, 7, false}};
    if (!model->sendsFlashConfig)
        return false;
    for (const Config &c : configs) {
        if (c.word != config)
            continue;
        const auto layout = sectors({{8, 8 * K}, {c.bigSectors, 64 * K}});
        model->banks = {{"bankA", 0x1A000000, layout}};
        if (c.bankB)
            model->banks.push_back({"bankB", 0x1B000000, layout});
        model->flashConfig = config;
        return true;
    }
    return false;
}

}  // namespace lpcsim
