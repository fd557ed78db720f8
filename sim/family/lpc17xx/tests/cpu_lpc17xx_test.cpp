// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC17xx probe programs on the emulated core (sim/cpu/tests/probe_run.h): the
// probe, its variants that skip or break one hardware step, other crystals, and the ROM's
// state at "G" against the reset values.
#include <cstdio>

#include "sim/cpu/tests/check.h"
#include "sim/cpu/tests/probe_run.h"

using namespace lpcsim_test;
using lpcsim::RunState;

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("arm-none-eabi-gcc missing: target programs not built\n");
        return 77;
    }
    const TestChip m17 = TestChip::lpc1768();
    const uint32_t x12 = 12000000;
    const ProbeLayout layout{0x10000300, 0x10001000, 0x00000000};
    const ProbeCase cases[] = {
        {"lpc17xx_probe", m17, RunState::Restarted, Speed::Right, 100000, "boot ROM's reset handler"},
        {"lpc17xx_probe", with(m17, x12, true), RunState::Restarted, Speed::Right, 100000, "reset handler"},
        // Built for 12 MHz, run with 11.0592 MHz: PLL0 still locks, the line speed is 8 % low.
        {"lpc17xx_probe", with(m17, 11059200), RunState::Restarted, Speed::Wrong, 100000, "reset handler"},
        {"lpc17xx_probe_rom_clocks", m17, RunState::Restarted, Speed::Right, 14750, "reset handler"},
        // From reset values, UART0 has no pins yet.
        {"lpc17xx_probe_rom_clocks", with(m17, x12, true), RunState::WaitingForInput, Speed::NotSent, 0,
         "UART0 transmit pin not selected"},
        {"lpc17xx_probe_no_lock_wait", m17, RunState::Restarted, Speed::Wrong, 100000, "reset handler"},
        {"lpc17xx_probe_no_flashcfg", m17, RunState::Faulted, Speed::Right, 0, "IAP 56 reads the flash with FLASHCFG"},
        {"lpc17xx_probe_cclk_div2", m17, RunState::Faulted, Speed::NotSent, 0, "CCLKCFG 1 with PLL0 connected"},
        // PCLKSEL0 after PLL0 is enabled does not take: UART0 stays on CCLK/4, the line at a quarter.
        {"lpc17xx_probe_late_pclksel", m17, RunState::Restarted, Speed::Wrong, 100000, "reset handler"},
        {"lpc17xx_probe_flashcfg_clobber", m17, RunState::Faulted, Speed::NotSent, 0, "bits 11:0"},
        // The flash is written, but with the ROM's map IAP 56 compares the boot ROM at 0.
        {"lpc17xx_probe_keep_boot_map", m17, RunState::Restarted, Speed::Right, 100000, "reset handler", 10},
    };
    for (const ProbeCase &c : cases)
        runProbe(layout, c);
    return result();
}
