// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/flash_bank.h"

#include <algorithm>

namespace lpcsim {

namespace {
constexpr uint32_t kEccLine = 16;
}

FlashBank::FlashBank(const BankLayout &layout) : layout_(layout)
{
    uint32_t offset = 0;
    for (uint32_t size : layout_.sectorSizes) {
        starts_.push_back(offset);
        offset += size;
    }
    bytes_.assign(offset, 0xFF);
    prepared_.assign(layout_.sectorSizes.size(), false);
    lineWritten_.assign(offset / kEccLine, false);
}

uint32_t FlashBank::sectorOf(uint32_t offset) const
{
    auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<uint32_t>(it - starts_.begin()) - 1;
}

bool FlashBank::contains(uint32_t address, uint32_t length) const
{
    if (address < base())
        return false;
    const uint64_t end = static_cast<uint64_t>(address - base()) + length;
    return end <= size();
}

void FlashBank::prepare(uint32_t first, uint32_t last)
{
    for (uint32_t s = first; s <= last; ++s)
        prepared_[s] = true;
}

bool FlashBank::prepared(uint32_t first, uint32_t last) const
{
    for (uint32_t s = first; s <= last; ++s)
        if (!prepared_[s])
            return false;
    return true;
}

void FlashBank::unprepareAll()
{
    std::fill(prepared_.begin(), prepared_.end(), false);
}

void FlashBank::erase(uint32_t first, uint32_t last)
{
    const uint32_t begin = starts_[first];
    eraseRange(begin, starts_[last] + layout_.sectorSizes[last] - begin);
}

void FlashBank::eraseRange(uint32_t offset, uint32_t length)
{
    const uint32_t end = offset + length;
    std::fill(bytes_.begin() + offset, bytes_.begin() + end, 0xFF);
    std::fill(lineWritten_.begin() + offset / kEccLine, lineWritten_.begin() + end / kEccLine, false);
}

bool FlashBank::program(uint32_t offset, const uint8_t *data, uint32_t length)
{
    bool clean = true;
    for (uint32_t line = offset / kEccLine; line * kEccLine < offset + length; ++line) {
        const uint32_t from = std::max(line * kEccLine, offset);
        const uint32_t to = std::min((line + 1) * kEccLine, offset + length);
        bool programs = false;
        for (uint32_t i = from; i < to; ++i)
            programs |= data[i - offset] != 0xFF;
        if (!programs)
            continue;
        if (lineWritten_[line])
            clean = false;
        lineWritten_[line] = true;
    }
    for (uint32_t i = 0; i < length; ++i)
        bytes_[offset + i] &= data[i];
    return clean;
}

long FlashBank::firstNonBlank(uint32_t first, uint32_t last) const
{
    const uint32_t begin = starts_[first];
    const uint32_t end = starts_[last] + layout_.sectorSizes[last];
    for (uint32_t i = begin; i < end; i += 4) {
        if (bytes_[i] != 0xFF || bytes_[i + 1] != 0xFF || bytes_[i + 2] != 0xFF || bytes_[i + 3] != 0xFF)
            return static_cast<long>(i - begin);
    }
    return -1;
}

void FlashBank::fill(uint8_t value)
{
    std::fill(bytes_.begin(), bytes_.end(), value);
    std::fill(lineWritten_.begin(), lineWritten_.end(), value != 0xFF);
}

void FlashBank::fillPattern(uint32_t seed)
{
    uint32_t x = seed | 1;
    for (auto &b : bytes_) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    std::fill(lineWritten_.begin(), lineWritten_.end(), true);
}

}  // namespace lpcsim
