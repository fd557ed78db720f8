// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC8xx probe programs on the emulated core (sim/cpu/tests/probe_run.h): the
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
    const TestChip m8 = TestChip::lpc812();
    const uint32_t x12 = 12000000;
    const ProbeLayout layout{0x10000300, 0x10000C00, 0x00000000};
    const ProbeCase cases[] = {
        {"lpc8xx_probe", m8, RunState::Restarted, Speed::Right, 24000, "AIRCR"},
        {"lpc8xx_probe_rom_clocks", m8, RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc8xx_probe_rom_clocks", with(m8, x12, true), RunState::Faulted, Speed::NotSent, 0,
         "register clock is off"},
        {"lpc8xx_probe_no_swm", m8, RunState::Restarted, Speed::Right, 24000, "AIRCR"},
        {"lpc8xx_probe_no_swm", with(m8, x12, true), RunState::WaitingForInput, Speed::NotSent, 0, "U0_TXD not assigned"},
        {"lpc8xx_probe_no_enable", m8, RunState::WaitingForInput, Speed::NotSent, 0, "not enabled"},
        {"lpc8xx_probe_flash_1clk", m8, RunState::Faulted, Speed::Right, 0, "IAP 56 reads the flash with FLASHCFG"},
    };
    for (const ProbeCase &c : cases)
        runProbe(layout, c);
    return result();
}
