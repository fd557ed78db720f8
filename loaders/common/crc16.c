// SPDX-License-Identifier: GPL-2.0-or-later
#include "crc16.h"

/* One entry per 4-bit value: the remainder after shifting it through the reflected polynomial
 * 0xA001 four times. Two look-ups a byte; a table per byte value would take 480 bytes more of
 * the loaders' RAM, which the smallest parts (8 KiB) do not have to spare. */
static const uint16_t crc16_nibble[16] = {
    0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
    0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400,
};

uint16_t crc16_byte(uint16_t crc, uint8_t byte)
{
    crc ^= byte;
    crc = (uint16_t)((crc >> 4) ^ crc16_nibble[crc & 0xFu]);
    return (uint16_t)((crc >> 4) ^ crc16_nibble[crc & 0xFu]);
}

uint16_t crc16(const uint8_t *data, uint16_t length)
{
    uint16_t crc = 0xFFFFu;
    while (length--) {
        crc ^= *data++;
        crc = (uint16_t)((crc >> 4) ^ crc16_nibble[crc & 0xFu]);
        crc = (uint16_t)((crc >> 4) ^ crc16_nibble[crc & 0xFu]);
    }
    return crc;
}
