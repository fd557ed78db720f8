// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC11xx and LPC13xx probe programs on the emulated core (sim/cpu/tests/probe_run.h): the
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
    const TestChip m13 = TestChip::lpc1343(), m11 = TestChip::lpc1114();
    const uint32_t x12 = 12000000;
    const ProbeLayout layout{0x10000300, 0x10001000, 0x00000000};
    const ProbeCase cases[] = {
        {"lpc13xx_probe_keep_boot_map", m13, RunState::Restarted, Speed::Right, 72000, "AIRCR", 10},
        {"lpc13xx_probe", m13, RunState::Restarted, Speed::Right, 72000, "AIRCR"},
        {"lpc13xx_probe", with(m13, 13000000), RunState::Faulted, Speed::NotSent, 0, "above the part's maximum"},
        {"lpc11xx_probe_keep_boot_map", m11, RunState::Restarted, Speed::Right, 48000, "AIRCR", 10},
        // From reset values SYSMEMREMAP already maps the flash.
        {"lpc11xx_probe_keep_boot_map", with(m11, x12, true), RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        {"lpc11xx_probe", m11, RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        {"lpc11xx_probe", with(m11, x12, true), RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        // 10 MHz instead of 12: the PLL gives 40 MHz, the UART 96154 baud.
        {"lpc11xx_probe", with(m11, 10000000), RunState::Restarted, Speed::Wrong, 48000, "AIRCR"},
        {"lpc11xx_probe_rom_clocks", m11, RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc11xx_probe_rom_clocks", with(m11, x12, true), RunState::Faulted, Speed::NotSent, 0,
         "register clock is off"},
        {"lpc11xx_probe_no_main_uen", m11, RunState::Restarted, Speed::Wrong, 48000, "AIRCR"},
        {"lpc11xx_probe_no_uart_clock", m11, RunState::Faulted, Speed::NotSent, 0, "register clock is off"},
        // The ROM routes the UART pins itself; from reset values they are GPIO.
        {"lpc11xx_probe_no_iocon", m11, RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        {"lpc11xx_probe_no_iocon", with(m11, x12, true), RunState::WaitingForInput, Speed::NotSent, 0, "transmit pin not selected"},
        {"lpc11xx_probe_pll_m_too_high", m11, RunState::Faulted, Speed::NotSent, 0, "above the part's maximum"},
    };
    for (const ProbeCase &c : cases)
        runProbe(layout, c);
    return result();
}
