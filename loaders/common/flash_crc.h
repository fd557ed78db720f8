// SPDX-License-Identifier: GPL-2.0-or-later
/* FAST_CRC: the CRC-32 of a flash range, so the host can check the finished flash as a whole. */
#ifndef LOADER_FLASH_CRC_H
#define LOADER_FLASH_CRC_H
#include <stdint.h>

/* The common IEEE CRC-32 (reflected 0xEDB88320, start and final XOR 0xFFFFFFFF) of length
 * bytes at address. table: 256 free words, where the byte table is built first. */
uint32_t flash_crc32(uintptr_t address, uint32_t length, uint32_t *table);

#endif
