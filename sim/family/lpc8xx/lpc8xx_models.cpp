// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC8xx model row (UM10800, UM10601).
#include "sim/family/lpc8xx/lpc8xx.h"

namespace lpcsim {

ChipModel lpc812Model()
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
    s.banks = {{"flash", 0x00000000, sectors({{16, 1 * kKiB}})}};
    s.ram = {{0x10000000, 4 * kKiB}};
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

}  // namespace lpcsim
