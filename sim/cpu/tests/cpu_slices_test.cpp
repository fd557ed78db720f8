// SPDX-License-Identifier: GPL-2.0-or-later
// A program stopped at the end of a slice resumes exactly where it stopped, in its own
// instruction set: a nested counting loop run in slices of a few hundred instructions must
// count the same as in one go. And simulated time follows the instructions run: SysTick
// wraps after its reload value in cycles. Hand-assembled, so no cross compiler is needed.
#include <cstring>

#include "check.h"
#include "test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

// r0 = 0; for 200 times { for 200 times r0++ }; store r0 to the mailbox; then an undefined
// instruction ends the run.
const std::vector<uint32_t> kArmLoops = {
    0xE3A00000, 0xE3A03000, 0xE3A010C8, 0xE2800001, 0xE2511001, 0x1AFFFFFC,
    0xE2833001, 0xE35300C8, 0x1AFFFFF8, 0xE59F2004, 0xE5820000, 0xE7F000F0,
};
const std::vector<uint32_t> kThumbLoops = {
    0x23002000, 0x300121C8, 0xD1FC3901, 0x2BC83301, 0x4A01D1F8, 0xDE006010,
};

// SysTick reload 100, core clock; r2 counts 4-instruction polls of CSR until COUNTFLAG.
const std::vector<uint32_t> kSysTickPoll = {
    0x20644908, 0x20006048, 0x20056088, 0x22006008, 0x68083201, 0xD5FB03C0,
    0x601A4B03, 0xBF00DE00, 0xBF00BF00, 0xE000E010, 0x10002000,
};

struct Case {
    const char *name;
    TestChip chip;
    uint32_t start;
    bool thumb;
    std::vector<uint32_t> code;
    uint32_t mailbox;
};

}  // namespace

int main()
{
    const Case cases[] = {
        {"ARM7 in ARM state", TestChip::lpc2148(), 0x40000300, false, kArmLoops, 0x40001000},
        {"ARM7 in Thumb state", TestChip::lpc2148(), 0x40000300, true, kThumbLoops, 0x40001000},
        {"Cortex-M4", TestChip::lpc4357(), 0x10000300, true, kThumbLoops, 0x10002000},
    };
    for (const Case &c : cases) {
        for (uint64_t slice : {uint64_t(293), uint64_t(100000000)}) {
            context() = std::string(c.name) + ", slice " + std::to_string(slice);
            TestBus bus(c.chip);
            std::vector<uint32_t> code = c.code;
            code.push_back(c.mailbox);
            std::vector<uint8_t> image(code.size() * 4);
            std::memcpy(image.data(), code.data(), image.size());
            CHECK(bus.load(c.start, image));
            CpuSession session(bus);
            std::string error;
            CHECK(session.start(c.start, c.thumb, &error));
            int slices = 0;
            RunState state = RunState::Running;
            while (state == RunState::Running && slices < 100000) {
                state = session.run(slice);
                ++slices;
            }
            CHECK_EQ(state, RunState::Faulted);
            CHECK_CONTAINS(session.faultText(), "undefined instruction");
            CHECK_EQ(bus.word(c.mailbox), 40000u);
            CHECK(slice > 1000 || slices > 100);
        }
    }

    context() = "SysTick";
    TestBus bus(TestChip::lpc4357());
    std::vector<uint8_t> image(kSysTickPoll.size() * 4);
    std::memcpy(image.data(), kSysTickPoll.data(), image.size());
    CHECK(bus.load(0x10000300, image));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(0x10000300, true, &error));
    CHECK_EQ(session.run(100000), RunState::Faulted);
    CHECK(bus.word(0x10002000) >= 10 && bus.word(0x10002000) <= 50);  // about 100 / 4 polls

    return result();
}
