// SPDX-License-Identifier: GPL-2.0-or-later
// Programs that cannot run: each ends in a fault with a text that says why (or in the one
// restart that is legal), never in a hang. Hand-assembled, so no cross compiler is needed.
#include <chrono>
#include <cstring>

#include "check.h"
#include "test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

struct Case {
    const char *name;
    TestChip chip;
    uint32_t start;
    bool thumb;
    std::vector<uint32_t> code;  // little-endian words; Thumb halfwords pair up low first
    bool starts;                 // start() accepts the address
    RunState state;
    const char *text;            // in the fault text (or start error / restart reason)
    const char *note;            // in the notes, or nullptr
};

void run(const Case &c)
{
    context() = c.name;
    TestBus bus(c.chip);
    std::vector<uint8_t> image(c.code.size() * 4);
    if (!image.empty()) {
        std::memcpy(image.data(), c.code.data(), image.size());
        CHECK(bus.load(c.start & ~1u, image));
    }
    CpuSession session(bus);
    std::string error;
    const bool started = session.start(c.start, c.thumb, &error);
    CHECK_EQ(started, c.starts);
    if (!started) {
        CHECK_CONTAINS(error, c.text);
        CHECK_EQ(session.run(1000), RunState::Faulted);
        return;
    }
    const auto begin = std::chrono::steady_clock::now();
    const RunState state = drive(session, bus, {}, 100000, 1000000);
    std::printf("%-28s %-10s %5.2f s  %s\n", c.name, stateName(state),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
                session.faultText().c_str());
    CHECK_EQ(state, c.state);
    if (state == RunState::Restarted)
        CHECK(bus.restarts.size() == 1 && bus.restarts[0].find(c.text) != std::string::npos);
    else
        CHECK_CONTAINS(session.faultText(), c.text);
    if (c.note)
        CHECK_CONTAINS(bus.allNotes(), c.note);
    // A finished session stays finished.
    CHECK_EQ(session.run(1000), state);
}

}  // namespace

int main()
{
    const TestChip arm = TestChip::lpc2148(), m4 = TestChip::lpc4357(), m3 = TestChip::lpc1768();
    const uint32_t a = 0x40000300, t = 0x10000300;
    const Case cases[] = {
        {"ARM undefined instruction", arm, a, false, {0xE7F000F0}, true, RunState::Faulted,
         "undefined instruction", nullptr},
        {"ARM endless loop", arm, a, false, {0xEAFFFFFE}, true, RunState::Faulted, "run away", nullptr},
        // mov r0, #0x90000000; ldr r0, [r0]
        {"ARM unmapped read", arm, a, false, {0xE3A00209, 0xE5900000}, true, RunState::Faulted,
         "read from unmapped address 0x90000000", nullptr},
        // mov r0, #0x1000; str r0, [r0]
        {"ARM write to flash", arm, a, false, {0xE3A00A01, 0xE5800000}, true, RunState::Faulted,
         "write to read-only address 0x00001000", nullptr},
        {"ARM SWI", arm, a, false, {0xEF000000}, true, RunState::Faulted, "software interrupt", nullptr},
        {"ARMv5 BLX register", arm, a, false, {0xE12FFF30}, true, RunState::Faulted, "BLX (register)", nullptr},
        {"ARMv5 CLZ", arm, a, false, {0xE16F0F11}, true, RunState::Faulted, "CLZ", nullptr},
        // ldr pc, [pc, #-4] loading an odd address: ARMv5 interworks, the ARM7TDMI does not.
        {"ARMv5 LDR pc interworking", arm, a, false, {0xE51FF004, a + 9, 0xE7FEE7FE}, true, RunState::Faulted,
         "switched to Thumb", nullptr},
        // mvn r12, #0x8000000F (r12 = 0x7FFFFFF0); bx r12: the Thumb IAP entry entered as ARM.
        {"IAP entered in ARM state", arm, a, false, {0xE3E0C2F8, 0xE12FFF1C}, true, RunState::Faulted,
         "reached in ARM state", nullptr},
        // movs r0, #1; bx r0: Thumb state at 0.
        {"Thumb jump to 0", arm, a, true, {0x47002001}, true, RunState::Faulted, "Thumb state", nullptr},
        // mov r0, #0; bx r0: the boot ROM's reset vector with MEMMAP=0.
        {"ARM jump to 0", arm, a, false, {0xE3A00000, 0xE12FFF10}, true, RunState::Restarted, "MEMMAP=0", nullptr},
        // mov r0, #0xE0000000; add r0, #0x28000; ldr r1, [r0]; str r1, [r0]; udf: GPIO is not
        // modelled, so the accesses are reported and the program goes on to its fault.
        {"unmodelled peripheral", arm, a, false, {0xE3A0020E, 0xE2800A28, 0xE5901000, 0xE5801000, 0xE7F000F0},
         true, RunState::Faulted, "undefined instruction", "unmodelled peripheral register 0xE0028000"},
        {"start outside memory", arm, 0x30000000, false, {}, false, RunState::Faulted, "not in RAM or flash",
         nullptr},
        {"M4 undefined instruction", m4, t, true, {0xBF00DE00}, true, RunState::Faulted, "undefined instruction",
         nullptr},
        {"M4 endless loop", m4, t, true, {0xE7FEE7FE}, true, RunState::Faulted, "run away", nullptr},
        // movs r0, #0x60; lsls r0, r0, #24; ldr r0, [r0]
        {"M4 unmapped read", m4, t, true, {0x06002060, 0xBF006800}, true, RunState::Faulted,
         "read from unmapped address 0x60000000", nullptr},
        {"LPC17xx unmapped read", m3, t, true, {0x06002060, 0xBF006800}, true, RunState::Faulted,
         "read from unmapped address 0x60000000", nullptr},
        {"M4 started in ARM state", m4, t, false, {0xE7FEE7FE}, false, RunState::Faulted, "Thumb code only",
         nullptr},
    };
    for (const Case &c : cases)
        run(c);
    return result();
}
