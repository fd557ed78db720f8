// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC18xx/43xx model rows: two flash banks, J's second word (UM10503, UM10430).
#include "sim/family/lpc43xx/lpc43xx.h"

namespace lpcsim {

ChipModel lpc4357Model()
{
    ChipModel s;
    s.name = "lpc4357";
    s.summary = "Cortex-M4, banks A 0x1A000000 and B 0x1B000000 (15 sectors: 8x8K + 7x64K each)";
    s.cpu = CpuKind::CortexM4;
    s.machine = LPCSIM_MACHINE(makeLpc43xxMachine);
    s.partId = 0xA001C830;
    s.sendsFlashConfig = true;
    s.flashConfig = 0x00;  // 2 x 512 KiB
    const auto layout = sectors({{8, 8 * kKiB}, {7, 64 * kKiB}});
    s.banks = {{"bankA", 0x1A000000, layout}, {"bankB", 0x1B000000, layout}};
    s.bankArgument = true;
    s.iapInitFirst = true;
    s.iapUniqueId = true;
    // Local SRAM 32K + 40K, AHB SRAM 48K followed by the 16K ETB SRAM.
    s.ram = {{0x10000000, 32 * kKiB}, {0x10080000, 40 * kKiB}, {0x20000000, 64 * kKiB}};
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

ChipModel lpc1857Model()
{
    // Flash banks, RAM and ROM as the LPC4357, on a Cortex-M3 at up to 180 MHz.
    ChipModel s = lpc4357Model();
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
        const auto layout = sectors({{8, 8 * kKiB}, {c.bigSectors, 64 * kKiB}});
        model->banks = {{"bankA", 0x1A000000, layout}};
        if (c.bankB)
            model->banks.push_back({"bankB", 0x1B000000, layout});
        model->flashConfig = config;
        return true;
    }
    return false;
}

}  // namespace lpcsim
