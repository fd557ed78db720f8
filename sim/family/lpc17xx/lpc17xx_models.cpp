// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC17xx model row (UM10360).
#include "sim/family/lpc17xx/lpc17xx.h"

namespace lpcsim {

ChipModel lpc1768Model()
{
    ChipModel s;
    s.name = "lpc1768";
    s.summary = "Cortex-M3, 512 KiB in 30 sectors";
    s.cpu = CpuKind::CortexM3;
    s.machine = LPCSIM_MACHINE(makeLpc17xxMachine);
    s.partId = 0x26013F37;
    s.iapUniqueId = true;
    s.banks = {{"flash", 0x00000000, sectors({{16, 4 * kKiB}, {14, 32 * kKiB}})}};
    s.ram = {{0x10000000, 32 * kKiB}, {0x2007C000, 32 * kKiB}};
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

}  // namespace lpcsim
