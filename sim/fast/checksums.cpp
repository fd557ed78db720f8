// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/fast/checksums.h"

namespace lpcsim {

uint16_t crc16Modbus(const uint8_t *bytes, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

uint32_t crc32Stm32(const uint8_t *words, size_t count, uint32_t crc)
{
    for (size_t w = 0; w < count; ++w) {
        const uint8_t *p = words + 4 * w;
        crc ^= p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        for (int bit = 0; bit < 32; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace lpcsim
