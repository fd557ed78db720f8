// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/flash_crc.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeReflectedTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> reflectedTable = makeReflectedTable();

}  // namespace

uint32_t crc32Ieee(const char *data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = reflectedTable[(crc ^ uint8_t(data[i])) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}
