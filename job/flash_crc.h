// SPDX-License-Identifier: GPL-2.0-or-later
// The two CRC-32s a chip can give of its flash: the common IEEE one (our RAM loaders' FAST_CRC),
// and the one the LPC8xx ROM's "S" command lists (UM10800 "Read CRC checksum": polynomial
// 0x04C11DB7, seed 0xFFFFFFFF, no bit reversal, no final complement).
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t crc32Ieee(const char *data, size_t length);
uint32_t crc32RomRead(const char *data, size_t length);
