// The time the job waits with: a millisecond tick counter and a sleep. The link operations take
// every deadline and pause from here, so a test can put in a clock of its own.
#pragma once
#include <cstdint>

class JobClock {
public:
    virtual ~JobClock() = default;
    // Milliseconds from a fixed start; wraps around after 2^32 ms, so compare with tickReached.
    virtual uint32_t ticks();
    virtual void sleep(int ms);

    // The clock used when the job is given none: steady, shared, stateless.
    static JobClock &system();
};

// True once now has reached deadline, also across the wrap of the 32-bit counter.
inline bool tickReached(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) >= 0; }
inline bool tickPast(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) > 0; }
