// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC21xx/22xx and LPC23xx/24xx model rows (UM10139, UM10211, UM10161, UM10114).
#include "sim/family/lpc2xxx/lpc2xxx.h"

namespace lpcsim {

namespace {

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

}  // namespace

ChipModel lpc2148Model()
{
    ChipModel s = arm7Base("lpc2148", LPCSIM_MACHINE(makeLpc21xxMachine), 0x0402FF25);
    s.summary = "ARM7TDMI, 500 KiB user flash in 27 sectors, 32 KiB RAM";
    // 500 KiB for the user: 8 x 4K, 14 x 32K, 5 x 4K; the boot block sits in the top 12 KiB.
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * kKiB}, {14, 32 * kKiB}, {5, 4 * kKiB}})}};
    s.ram = {{0x40000000, 32 * kKiB}, {0x7FD00000, 8 * kKiB}};
    s.bootMajor = 2;
    s.bootMinor = 12;
    s.maxCoreClockHz = 60000000;
    return s;
}

ChipModel lpc2378Model()
{
    ChipModel s = arm7Base("lpc2378", LPCSIM_MACHINE(makeLpc23xxMachine), 0x1700FD25);
    s.summary = "ARM7TDMI (LPC23xx clocks/pins), 504 KiB in 28 sectors";
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * kKiB}, {14, 32 * kKiB}, {6, 4 * kKiB}})}};
    s.ram = {{0x40000000, 32 * kKiB}, {0x7FD00000, 8 * kKiB}, {0x7FE00000, 16 * kKiB}};
    s.bootMajor = 8;
    s.bootMinor = 2;
    s.maxCoreClockHz = 72000000;
    return s;
}

ChipModel lpc2103Model()
{
    ChipModel s = arm7Base("lpc2103", LPCSIM_MACHINE(makeLpc21xxMachine), 0x0004FF11);
    s.summary = "ARM7TDMI, 32 KiB flash in 8 sectors, only 8 KiB RAM";
    s.banks = {{"flash", 0x00000000, sectors({{8, 4 * kKiB}})}};
    s.ram = {{0x40000000, 8 * kKiB}};
    s.bootMajor = 2;
    s.bootMinor = 11;
    s.eraseMicros = 100000;  // LPC2101/02/03: sector or whole chip in 100 ms
    s.maxCoreClockHz = 70000000;
    return s;
}

ChipModel lpc2220Model()
{
    ChipModel s = arm7Base("lpc2220", LPCSIM_MACHINE(makeLpc21xxMachine), 0x0301FF32);
    s.summary = "ARM7TDMI, no on-chip flash, 64 KiB RAM, SST39VF040 on EMC bank 0 at 0x80000000";
    s.ram = {{0x40000000, 64 * kKiB}};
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

// LPC2148 hardware with a part ID that no catalogue holds.
ChipModel unknownPartModel()
{
    ChipModel s = lpc2148Model();
    s.name = "unknown";
    s.summary = "LPC2148 hardware with a part ID that no catalogue holds";
    s.partId = 0x1F0FF725;
    return s;
}

uint32_t sstSizeForDevice(uint8_t deviceId)
{
    switch (deviceId) {
    case 0xD4: return 64 * kKiB;
    case 0xD5: return 128 * kKiB;
    case 0xD6: return 256 * kKiB;
    case 0xD7: return 512 * kKiB;
    default: return 0;
    }
}

}  // namespace lpcsim
