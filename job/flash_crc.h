// SPDX-License-Identifier: GPL-2.0-or-later
// The CRC-32 a chip gives of its flash: the common IEEE one (reflected, polynomial 0xEDB88320,
// seed and final XOR 0xFFFFFFFF, as zlib's crc32), both from our RAM loaders' FAST_CRC and
// from the LPC8xx ROM's "S" (Read CRC checksum). UM10800 lists S's CRC as unreflected without
// a final complement, but its own example answer, 0xCBF43926, is this CRC's check value of
// "123456789", and silicon answers this CRC (NXP's LPC8xx ISP client compares S with it).
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t crc32Ieee(const char *data, size_t length);
