// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC18xx probe programs on the emulated core (sim/cpu/tests/probe_run.h): the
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
    const TestChip m18 = TestChip::lpc1857();
    const ProbeLayout layout{0x10000300, 0x10002000, 0x1A000000};
    const ProbeCase cases[] = {
        {"lpc18xx_probe", m18, RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc18xx_probe", with(m18, 10000000), RunState::Restarted, Speed::Wrong, 12000, "AIRCR"},
        // The loader answers on USART3 while the boot pins chose USART0: the host hears nothing.
        {"lpc18xx_probe_usart3", m18, RunState::WaitingForInput, Speed::NotSent, 0, "not the port the host is on"},
        {"lpc18xx_probe_usart3", ispUart(m18, 3), RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc18xx_probe_no_iap_init", m18, RunState::Faulted, Speed::Right, 0, "IAP 50 called before IAP 49"},
    };
    for (const ProbeCase &c : cases)
        runProbe(layout, c);
    return result();
}
