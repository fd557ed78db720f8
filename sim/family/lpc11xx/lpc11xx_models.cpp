// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC11xx and LPC13xx model rows (UM10398, UM10375).
#include "sim/family/lpc11xx/lpc11xx.h"

namespace lpcsim {

namespace {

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
    s.banks = {{"flash", 0x00000000, sectors({{flashKiB / 4, 4 * kKiB}})}};
    s.ram = {{0x10000000, ramKiB * kKiB}};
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

}  // namespace

ChipModel lpc1343Model()
{
    ChipModel s = lpc11xxBase("lpc1343", CpuKind::CortexM3, LPCSIM_MACHINE(makeLpc13xxMachine), 0x3D00002B, 32, 8);
    s.summary = "Cortex-M3 (LPC13xx), 32 KiB in 8 sectors, 8 KiB RAM";
    s.bootMajor = 5;
    s.bootMinor = 2;
    s.maxCoreClockHz = 72000000;
    return s;
}

ChipModel lpc1114Model()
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

ChipModel lpc1110Model()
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

}  // namespace lpcsim
