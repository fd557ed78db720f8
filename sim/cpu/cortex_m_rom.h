// SPDX-License-Identifier: GPL-2.0-or-later
// The start of a Cortex-M LPC boot ROM as the simulated chip shows it: the ROM's vector table
// (its stack top and its reset handler), everything else reading as erased. The core sees
// these bytes at the ROM's base, and at address 0 while the memory map register is in boot
// mode; the ROM's ISP R and M show the same bytes there.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lpcsim {

// The ROM's reset handler, this far into the ROM: a program that jumps to it restarts the chip.
constexpr uint32_t kCortexMRomResetOffset = 0x200;

inline std::vector<uint8_t> cortexMRomStart(uint32_t romBase, uint32_t stackTop, uint32_t size)
{
    std::vector<uint8_t> bytes(size, 0xFF);
    const uint32_t vectors[2] = {stackTop, (romBase + kCortexMRomResetOffset) | 1};
    std::memcpy(bytes.data(), vectors, std::min<size_t>(sizeof vectors, size));
    return bytes;
}

}  // namespace lpcsim
