// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/tests/probe_run.h"

#include <cmath>

#include "sim/cpu/tests/check.h"

namespace lpcsim_test {

using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

constexpr double kBaud = 115200;

bool speedRight(double baud) { return std::fabs(baud - kBaud) <= kBaud * 0.03; }

}  // namespace

void runProbe(const ProbeLayout &f, const ProbeCase &c)
{
    context() = std::string(c.image) + " crystal " + std::to_string(c.chip.crystalHz) +
                (c.chip.setup.resetState ? " reset state" : "") + " isp uart " + std::to_string(c.chip.setup.ispUart);
    TestBus bus(c.chip);
    const std::vector<uint8_t> image = targetImage(c.image);
    CHECK(!image.empty() && bus.load(f.load, image));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(f.load, true, &error));
    const RunState state = drive(session, bus, {"a"});
    CHECK_EQ(state, c.state);
    // No register access the chip's access rules forbid (sim/svd).
    for (const std::string &e : bus.errors)
        CHECK_EQ(e, std::string());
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
        CHECK_EQ(bus.word(f.mailbox + 12), 0u);
        CHECK_EQ(bus.word(f.mailbox + 16), 0u);
        CHECK_EQ(bus.word(f.mailbox + 20), c.compareStatus);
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

TestChip with(TestChip chip, uint32_t crystalHz, bool resetState)
{
    chip.crystalHz = crystalHz;
    chip.setup.resetState = resetState;
    return chip;
}

TestChip ispUart(TestChip chip, unsigned usart)
{
    chip.setup.ispUart = usart;
    return chip;
}

}  // namespace lpcsim_test
