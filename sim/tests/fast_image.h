// SPDX-License-Identifier: GPL-2.0-or-later
// Builds what a host sends to a new boot: a stamped image and fast-download blocks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/fast/checksums.h"

namespace simtest {

inline void put32(std::vector<uint8_t> &v, size_t at, uint32_t w)
{
    for (int k = 0; k < 4; ++k)
        v[at + k] = static_cast<uint8_t>(w >> (8 * k));
}

// An image as the host sends it: header at 0x1000 stamped with the length and the UID words,
// CRC-32 of all words but the last in the last word.
inline std::vector<uint8_t> stampedImage(size_t rawLength, uint32_t uid0, uint32_t uid1, uint32_t uid2)
{
    std::vector<uint8_t> image(rawLength);
    for (size_t i = 0; i < rawLength; ++i)
        image[i] = static_cast<uint8_t>(i * 31 + 5);
    const uint32_t length = static_cast<uint32_t>((rawLength + 7) & ~size_t(3));
    image.resize(length, 0xFF);
    put32(image, 0x1000, 0x51FA1BF0);
    put32(image, 0x1004, 0x4001C000);
    put32(image, 0x1008, length);
    put32(image, 0x100C, uid0);
    put32(image, 0x1010, uid1);
    put32(image, 0x1014, uid2);
    put32(image, 0x1018, 0x51FA1BF0);
    put32(image, length - 4, lpcsim::crc32Stm32(image.data(), length / 4 - 1, 0xFFFFFFFF));
    return image;
}

inline std::string header(uint32_t offset, uint32_t lengthField)
{
    const uint8_t h[7] = {0x43, uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16),
                          uint8_t(offset >> 24), uint8_t(lengthField), uint8_t(lengthField >> 8)};
    return std::string(reinterpret_cast<const char *>(h), 7);
}

inline std::string blockData(const std::vector<uint8_t> &image, uint32_t offset, uint32_t length)
{
    std::string d(reinterpret_cast<const char *>(image.data()) + offset, length);
    const uint16_t crc = lpcsim::crc16Modbus(image.data() + offset, length);
    d += static_cast<char>(crc & 0xFF);
    d += static_cast<char>(crc >> 8);
    return d;
}

}  // namespace simtest
