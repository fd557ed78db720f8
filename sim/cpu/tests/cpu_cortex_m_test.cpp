// The Cortex-M models run a test program per family (targets/*_probe.c): it sets up the
// clock and the UART, greets, echoes, writes one block to flash through IAP, compares it and
// restarts. Each family also runs variants that skip or break one hardware step, a board
// whose crystal is not the one the program was built for, and the ROM's state at "G".
#include <cmath>

#include "check.h"
#include "test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

constexpr double kBaud = 115200;

enum class Speed { Right, Wrong, NotSent };

struct Case {
    const char *image;
    TestChip chip;
    RunState state;
    Speed speed;              // the line speed the greeting went out at, against 115200
    uint32_t copyClockKHz;    // IAP 51's clock argument when the program gets that far
    const char *text;         // in the restart reason, the fault text, or the notes
};

struct Family {
    uint32_t load;
    uint32_t mailbox;
    uint32_t flash;  // where the block goes
};

Family familyOf(const TestChip &chip)
{
    switch (chip.core) {
    case lpcsim::CoreKind::CortexM3Lpc18xx: return {0x10000300, 0x10002000, 0x1A000000};
    default: return {0x10000300, 0x10001000, 0x00000000};
    }
}

bool speedRight(double baud) { return std::fabs(baud - kBaud) <= kBaud * 0.03; }

void run(const Case &c)
{
    context() = std::string(c.image) + " crystal " + std::to_string(c.chip.crystalHz) +
                (c.chip.setup.resetState ? " reset state" : "") + " isp uart " + std::to_string(c.chip.setup.ispUart);
    const Family f = familyOf(c.chip);
    TestBus bus(c.chip);
    const std::vector<uint8_t> image = targetImage(c.image);
    CHECK(!image.empty() && bus.load(f.load, image));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(f.load, true, &error));
    const RunState state = drive(session, bus, {"a"});
    CHECK_EQ(state, c.state);
    if (c.speed == Speed::NotSent) {
        CHECK_EQ(bus.output, std::string());
    } else {
        CHECK_CONTAINS(bus.output, "hi\r\n");
        for (double s : bus.sentAt)
            CHECK_EQ(speedRight(s), c.speed == Speed::Right);
    }
    if (state == RunState::Restarted) {
        CHECK_EQ(bus.output, std::string("hi\r\nb"));
        CHECK(bus.restarts.size() == 1);
        if (!bus.restarts.empty())
            CHECK_CONTAINS(bus.restarts[0], c.text);
        CHECK_EQ(bus.word(f.mailbox + 4), 0u);
        CHECK_EQ(bus.word(f.mailbox + 8), c.chip.partId);
        for (uint32_t i = 3; i <= 5; ++i)
            CHECK_EQ(bus.word(f.mailbox + 4 * i), 0u);
        CHECK_EQ(bus.word(f.mailbox + 24), 0x600D600Du);
        for (uint32_t i = 0; i < 64; ++i)
            CHECK_EQ(bus.word(f.flash + 4 * i), 0xA5000000u | i);
        CHECK(bus.copyClocks.size() == 1 && bus.copyClocks[0] == c.copyClockKHz);
    } else if (state == RunState::Faulted) {
        CHECK_CONTAINS(session.faultText(), c.text);
    } else {
        CHECK_CONTAINS(bus.allNotes(), c.text);
    }
}

TestChip with(TestChip chip, uint32_t crystalHz, bool resetState = false)
{
    chip.crystalHz = crystalHz;
    chip.setup.resetState = resetState;
    return chip;
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("arm-none-eabi-gcc missing: target programs not built\n");
        return 77;
    }
    const TestChip m17 = TestChip::lpc1768();
    const uint32_t x12 = 12000000;
    const Case cases[] = {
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
    };
    for (const Case &c : cases)
        run(c);
    std::printf("%d failure(s)\n", failures());
    return failures() == 0 ? 0 : 1;
}
