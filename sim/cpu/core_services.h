// SPDX-License-Identifier: GPL-2.0-or-later
// What a peripheral model may ask of the core it sits in: the chip bus, the simulated time,
// and the two ways a register access can end or extend a slice of emulation.
#pragma once
#include <cstdint>
#include <string>

#include "sim/cpu/chip_bus.h"
#include "sim/cpu/cpu_session.h"

namespace lpcsim {

// Simulated time. The core counts one cycle per instruction, so time follows the core clock
// the program has set up: PLL lock, oscillator start-up and SysTick all run on it.
struct SimClock {
    uint64_t cycles = 0;
    uint64_t picoseconds = 0;
    uint32_t cclkHz = 12000000;

    void advance(uint64_t n) { cycles += n; picoseconds += n * picosecondsPerCycle(); }
    uint64_t picosecondsPerCycle() const { return cclkHz ? 1000000000000ull / cclkHz : 0; }
    static constexpr uint64_t fromMicroseconds(uint64_t us) { return us * 1000000ull; }
};

class CoreServices {
public:
    virtual ~CoreServices() = default;
    virtual ChipBus &bus() = 0;
    virtual const SimClock &clock() const = 0;
    // Serial number of the current peripheral bus access; two accesses are consecutive on the
    // bus when their serials differ by one (the PLL feed sequence depends on it).
    virtual uint64_t busAccessSerial() const = 0;
    // The program did something observable (I/O, a register change): resets the run-away watch.
    virtual void progress() = 0;
    // The program polled its UART with nothing to read.
    virtual void idlePoll() = 0;
    // Ends the slice after the current instruction with this outcome.
    virtual void stop(RunState state, const std::string &why) = 0;
    virtual void note(const std::string &event) = 0;
    // Something a real chip would have suffered though the program goes on (the report's errors).
    virtual void error(const std::string &text) = 0;
};

std::string hex32(uint32_t value);

}  // namespace lpcsim
