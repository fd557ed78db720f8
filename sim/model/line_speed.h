// SPDX-License-Identifier: GPL-2.0-or-later
// Whether two ends of a serial line understand each other, and what a receiver makes of a byte
// sent at the wrong speed. A UART samples each bit in the middle; a speed error of more than
// about 3 % over the ten bits of an 8N1 frame shifts the last sample out of its bit.
#pragma once
#include <cmath>
#include <cstdint>

namespace lpcsim {

constexpr double kUartTolerance = 0.03;

// One 8N1 character is ten bit times.
inline int64_t characterMicros(double baud)
{
    return baud > 0 ? static_cast<int64_t>(10.0 * 1e6 / baud + 0.5) : 0;
}

inline bool speedsMatch(double a, double b)
{
    if (a <= 0 || b <= 0)
        return true;  // one end not measured yet (autobaud), or a link without a speed
    return std::fabs(a - b) / b <= kUartTolerance;
}

// A deterministic stand-in for the framing noise a mismatched receiver produces. Never the
// byte itself, never "?" and never a line feed, so it cannot pass for protocol traffic.
inline uint8_t garble(uint8_t byte)
{
    const uint8_t g = static_cast<uint8_t>(byte ^ 0xA5);
    return (g == '?' || g == '\n') ? 0xFF : g;
}

}  // namespace lpcsim
