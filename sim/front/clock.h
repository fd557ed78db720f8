#pragma once
#include <cstdint>
#include <ctime>

namespace lpcsim {

inline int64_t monotonicMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// One 8N1 character is ten bit times.
inline int64_t characterMicros(double baud)
{
    return baud > 0 ? static_cast<int64_t>(10.0 * 1e6 / baud + 0.5) : 0;
}

}  // namespace lpcsim
