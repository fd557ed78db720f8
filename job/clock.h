// SPDX-License-Identifier: GPL-2.0-or-later
// The time the job waits with and measures: a millisecond tick counter, a sleep and the
// wall-clock seconds. The link operations take every deadline and pause from here and the job
// driver its time, so a test can put in a clock of its own.
#pragma once
#include <cstdint>

class JobClock {
public:
    virtual ~JobClock() = default;
    // Milliseconds from a fixed start; wraps around after 2^32 ms, so compare with tickReached.
    virtual uint32_t ticks();
    virtual void sleep(int ms);
    // The wall-clock time in whole seconds (a job's time as the window shows it).
    virtual uint32_t wallSeconds();

    // The clock used when the job is given none: steady, shared, stateless.
    static JobClock &system();
};

// True once now has reached deadline, also across the wrap of the 32-bit counter.
inline bool tickReached(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) >= 0; }
inline bool tickPast(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) > 0; }
