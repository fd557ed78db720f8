// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/chip_model.h"

#ifdef LPCSIM_HAVE_CPU
#include "sim/cpu/machines.h"
// A build without the emulated core has no machines: "G" is answered and the chip reports
// that it cannot run the program.
#define LPCSIM_MACHINE(factory) factory
#else
#define LPCSIM_MACHINE(factory) nullptr
#endif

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
ChipModel arm7Base(const char *name, MachineFactory machine, uint32_t partId)
{
    ChipModel s;
    s.name = name;
    s.cpu = CpuKind::Arm7tdmi;
    s.machine = machine;
    s.partId = partId;
    s.ispWorkspaceLow = 0x40000120;
    s.ispWorkspaceHigh = 0x40000200;
    s.ispStackAtTop = true;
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
    ChipModel s = arm7Base("lpc2148", LPCSIM_MACHINE(makeLpc21xxMachine), 0x0402FF25);
    s.summary = "ARM7TDMI, 500 KiB user flash in 27 sectors, 32 KiB RAM";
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
    ChipModel s = arm7Base("lpc2378", LPCSIM_MACHINE(makeLpc23xxMachine), 0x1700FD25);
    s.summary = "ARM7TDMI (LPC23xx clocks/pins), 504 KiB in 28 sectors";
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * K}, {14, 32 * K}, {6, 4 * K}})}};
    s.ram = {{0x40000000, 32 * K}, {0x7FD00000, 8 * K}, {0x7FE00000, 16 * K}};
    s.bootMajor = 8;
    s.bootMinor = 2;
    s.maxCoreClockHz = 72000000;
    return s;
}

ChipModel lpc2103()
{
    ChipModel s = arm7Base("lpc2103", LPCSIM_MACHINE(makeLpc21xxMachine), 0x0004FF11);
    s.summary = "ARM7TDMI, 32 KiB flash in 8 sectors, only 8 KiB RAM";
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
    ChipModel s = arm7Base("lpc2220", LPCSIM_MACHINE(makeLpc21xxMachine), 0x0301FF32);
    s.summary = "ARM7TDMI, no on-chip flash, 64 KiB RAM, SST39VF040 on EMC bank 0 at 0x80000000";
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
    s.summary = "Cortex-M4, banks A 0x1A000000 and B 0x1B000000 (15 sectors: 8x8K + 7x64K each)";
    s.cpu = CpuKind::CortexM4;
    s.machine = LPCSIM_MACHINE(makeLpc43xxMachine);
    s.partId = 0xA001C830;
    s.sendsFlashConfig = true;
    s.flashConfig = 0x00;  // 2 x 512 KiB
    const auto layout = sectors({{8, 8 * K}, {7, 64 * K}});
    s.banks = {{"bankA", 0x1A000000, layout}, {"bankB", 0x1B000000, layout}};
    s.bankArgument = true;
    s.iapInitFirst = true;
    s.iapUniqueId = true;
    // Local SRAM 32K + 40K, AHB SRAM 48K followed by the 16K ETB SRAM.
    s.ram = {{0x10000000, 32 * K}, {0x10080000, 40 * K}, {0x20000000, 64 * K}};
    s.ispWorkspaceLow = 0x10080000;
    s.ispWorkspaceHigh = 0x10080200;
    // UM10503 6.4.5.7: the flash commands use the top 32 bytes of on-chip RAM, the ISP stack
    // 256 bytes below them; which block "RAM top" means is not said (unconfirmed: the first).
    s.ispStackAtTop = true;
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
    s.summary = "Cortex-M3, 512 KiB in 30 sectors";
    s.cpu = CpuKind::CortexM3;
    s.machine = LPCSIM_MACHINE(makeLpc17xxMachine);
    s.partId = 0x26013F37;
    s.iapUniqueId = true;
    s.banks = {{"flash", 0x00000000, sectors({{16, 4 * K}, {14, 32 * K}})}};
    s.ram = {{0x10000000, 32 * K}, {0x2007C000, 32 * K}};
    s.ispWorkspaceLow = 0x10000118;
    s.ispWorkspaceHigh = 0x10000200;
    s.ispStackAtTop = true;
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
ChipModel lpc11xxBase(const char *name, CpuKind cpu, MachineFactory machine, uint32_t partId, uint32_t flashKiB,
                      uint32_t ramKiB)
{
    ChipModel s;
    s.name = name;
    s.cpu = cpu;
    s.machine = machine;
    s.partId = partId;
    s.iapUniqueId = true;
    s.banks = {{"flash", 0x00000000, sectors({{flashKiB / 4, 4 * K}})}};
    s.ram = {{0x10000000, ramKiB * K}};
    s.ispWorkspaceLow = 0x1000017C;
    s.ispWorkspaceHigh = 0x1000025C;
    // "Flash programming commands use the top 32 bytes of on-chip RAM. The stack is located at
    // RAM top - 32. The maximum stack usage is 256 bytes" (UM10398 and UM10429 17.4.8 "RAM used
    // by ISP command handler", UM10375 the same).
    s.ispStackAtTop = true;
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
    ChipModel s = lpc11xxBase("lpc1343", CpuKind::CortexM3, LPCSIM_MACHINE(makeLpc13xxMachine), 0x3D00002B, 32, 8);
    s.summary = "Cortex-M3 (LPC13xx), 32 KiB in 8 sectors, 8 KiB RAM";
    s.bootMajor = 5;
    s.bootMinor = 2;
    s.maxCoreClockHz = 72000000;
    return s;
}

ChipModel lpc1114()
{
    // LPC1114FBD48/302 (an LPC1100XL part).
    ChipModel s = lpc11xxBase("lpc1114", CpuKind::CortexM0, LPCSIM_MACHINE(makeLpc11xxMachine), 0x2540102B, 32, 8);
    s.summary = "Cortex-M0 (LPC1114/302), 32 KiB in 8 sectors, 8 KiB RAM";
    s.bootMajor = 7;
    s.bootMinor = 1;
    s.hasSerialCommand = true;
    s.maxCoreClockHz = 50000000;
    return s;
}

ChipModel lpc1110()
{
    // LPC1110FD20: 4 KiB of flash in one sector and 1 KiB of RAM, most of it the ROM's.
    ChipModel s = lpc11xxBase("lpc1110", CpuKind::CortexM0, LPCSIM_MACHINE(makeLpc11xxMachine), 0x0A07102B, 4, 1);
    s.summary = "Cortex-M0, 4 KiB in 1 sector, only 1 KiB RAM";
    s.copySizes = {256, 512, 1024};
    s.bootMajor = 7;
    s.bootMinor = 1;
    s.hasSerialCommand = true;  // UM10398 "ReadUID" (N), as the LPC1114 of the same ROM
    s.maxCoreClockHz = 50000000;
    return s;
}

ChipModel lpc812()
{
    // LPC812M101JDH20: 16 KiB in 1 KiB sectors of 64-byte pages, 4 KiB RAM; the ISP stack
    // grows down from 0x10000270 (at most 540 bytes).
    ChipModel s;
    s.name = "lpc812";
    s.summary = "Cortex-M0+, 16 KiB in 16 sectors of 1 KiB (64-byte pages), 4 KiB RAM";
    s.cpu = CpuKind::CortexM0Plus;
    s.machine = LPCSIM_MACHINE(makeLpc8xxMachine);
    s.partId = 0x00008122;
    s.iapUniqueId = true;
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
    s.summary = "Cortex-M3 (LPC18xx), banks A/B as lpc4357";
    s.cpu = CpuKind::CortexM3;
    s.machine = LPCSIM_MACHINE(makeLpc18xxMachine);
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
    s.summary = "LPC2148 hardware with a part ID that no catalogue holds";
    s.partId = 0x1F0FF725;
    return s;
}

// A chip that carries the new boot: two 512 KiB banks of 2 KiB pages.
ChipModel newBootChip()
{
    ChipModel s;
    s.name = "newboot";
    s.summary = "a chip with the new boot; banks A/B of 512 KiB (2 KiB pages)";
    s.cpu = CpuKind::CortexM4;  // the new boot never starts a RAM program: no machine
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

const std::vector<ChipModel> &chipModels()
{
    static const std::vector<ChipModel> models = {
        lpc2148(), lpc2378(), lpc2103(), lpc2220(), lpc4357(), lpc1768(), lpc1343(),
        lpc1114(), lpc1110(), lpc812(), lpc1857(), unknownPart(), newBootChip(),
    };
    return models;
}

std::vector<std::string> chipModelNames()
{
    std::vector<std::string> names;
    for (const ChipModel &m : chipModels())
        names.push_back(m.name);
    return names;
}

bool findChipModel(const std::string &name, ChipModel *model)
{
    for (const ChipModel &m : chipModels()) {
        if (m.name == name) {
            *model = m;
            return true;
        }
    }
    return false;
}

uint32_t ispWindowBytes(const ChipModel &model)
{
    if (model.vectorsRemapped)
        return !model.banks.empty() && model.banks[0].base == 0 ? kBootBlockVectorBytes : 0;
    return model.romWindowBytes;
}

CoreFamily coreFamily(const ChipModel &model)
{
    CoreFamily family;
    family.cpu = model.cpu;
    family.machine = model.machine;
    family.bankArgument = model.bankArgument;
    family.iapInitFirst = model.iapInitFirst;
    family.flashConfigWord = model.sendsFlashConfig;
    family.uniqueIdCall = model.iapUniqueId;
    return family;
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
