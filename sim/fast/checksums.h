// SPDX-License-Identifier: GPL-2.0-or-later
// The two checksums of the download path: CRC-16/MODBUS on fast-download blocks, and the
// STM32 CRC unit's CRC-32 (words MSB first, polynomial 0x04C11DB7, no reflection, no final
// XOR) on new-boot images.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lpcsim {

uint16_t crc16Modbus(const uint8_t *bytes, size_t length);
// words: count little-endian 32-bit words as they lie in the image.
uint32_t crc32Stm32(const uint8_t *words, size_t count, uint32_t start);

}  // namespace lpcsim
