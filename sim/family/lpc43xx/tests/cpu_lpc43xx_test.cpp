// SPDX-License-Identifier: GPL-2.0-or-later
// Thumb-2 programs built from targets/ run on the emulated LPC43xx core: USART3 through the
// SCU and CGU, IAP through the pointer at 0x10400100, PLL1, and the two ways to reset.
#include <cmath>

#include "sim/cpu/tests/check.h"
#include "sim/cpu/tests/test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

constexpr uint32_t kLoad = 0x10000300;
// Must equal MAILBOX in lpc43xx_probe.c, where the program stores its IAP results.
constexpr uint32_t kMailbox = 0x10002000;

// One probe variant and the outcome expected of it; state decides where text is looked up.
struct Case {
    const char *image;
    RunState state;
    const char *output;
    uint32_t copyClockKHz;  // 0: no IAP 51 expected
    const char *text;       // in the restart, the fault text, or the notes
};

// Each case gets its own bus and session. Mailbox, flash and clocks are checked only after a
// restart, because the other variants stop before their first IAP call.
void run(const Case &c)
{
    context() = c.image;
    TestBus bus(TestChip::lpc4357());
    CHECK(bus.load(kLoad, targetImage(c.image)));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(kLoad, true, &error));
    // The probe echoes its input byte plus one, so "a" accounts for the "b" ending the expected
    // output.
    const RunState state = drive(session, bus, {"a"});
    CHECK_EQ(state, c.state);
    CHECK_EQ(bus.output, std::string(c.output));
    // That is 12e6 / 104, about 115384.6 baud, also with PLL1, since USART3 stays on the IRC.
    for (double s : bus.sentAt)  // IRC 12 MHz / (16 x 4 x (1 + 5/8))
        CHECK(std::fabs(s - 12e6 / (16 * 4 * 1.625)) < 0.01);
    if (c.state == RunState::Restarted) {
        CHECK(bus.restarts.size() == 1);
        if (!bus.restarts.empty())
            CHECK_CONTAINS(bus.restarts[0], c.text);
        CHECK(bus.initialised);
        // Words in call order: status of IAP 49 and 54, part ID, flash configuration, then status
        // of 50, 51 and 56.
        CHECK_EQ(bus.word(kMailbox + 0), 0u);
        CHECK_EQ(bus.word(kMailbox + 4), 0u);
        CHECK_EQ(bus.word(kMailbox + 8), 0xA001C830u);
        CHECK_EQ(bus.word(kMailbox + 12), 0u);  // flash configuration
        CHECK_EQ(bus.word(kMailbox + 16), 0u);
        CHECK_EQ(bus.word(kMailbox + 20), 0u);
        CHECK_EQ(bus.word(kMailbox + 24), 0u);
        // 128 words are the 512 bytes copied from the probe's buffer.
        for (uint32_t i = 0; i < 128; ++i)
            CHECK_EQ(bus.word(0x1A000000 + 4 * i), 0xA5000000u | i);
        CHECK(bus.copyClocks.size() == 1 && bus.copyClocks[0] == c.copyClockKHz);
        // The last reported core clock is in Hz: 204000 kHz gives 204000000.
        CHECK(!bus.clocks.empty() && bus.clocks.back() == c.copyClockKHz * 1000);
    } else if (c.state == RunState::Faulted) {
        CHECK_CONTAINS(session.faultText(), c.text);
    } else {
        CHECK_CONTAINS(bus.allNotes(), c.text);
    }
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("arm-none-eabi-gcc missing: target programs not built\n");
        return 77;
    }
    // Without the PLL1 wait the fault precedes the USART setup, hence the empty output.
    const Case cases[] = {
        {"lpc43xx_probe", RunState::Restarted, "m4\r\nb", 12000, "RGU RESET_CTRL0"},
        {"lpc43xx_probe_aircr_reset", RunState::Restarted, "m4\r\nb", 12000, "AIRCR"},
        {"lpc43xx_probe_use_pll1", RunState::Restarted, "m4\r\nb", 204000, "RGU"},
        {"lpc43xx_probe_no_ezi", RunState::WaitingForInput, "m4\r\n", 0, "receive pin not selected"},
        {"lpc43xx_probe_no_pll1_wait", RunState::Faulted, "", 0, "before PLL1 locked"},
    };
    for (const Case &c : cases)
        run(c);
    return result();
}
