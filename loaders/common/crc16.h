// SPDX-License-Identifier: GPL-2.0-or-later
/* CRC-16/MODBUS: polynomial 0x8005 reflected (0xA001), start 0xFFFF, no final XOR.
 * "123456789" gives 0x4B37; no bytes give 0xFFFF. */
#ifndef LOADER_CRC16_H
#define LOADER_CRC16_H
#include <stdint.h>

uint16_t crc16(const uint8_t *data, uint16_t length);
/* One more byte into a CRC started at 0xFFFF. */
uint16_t crc16_byte(uint16_t crc, uint8_t byte);

#endif
