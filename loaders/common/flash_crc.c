// SPDX-License-Identifier: GPL-2.0-or-later
#include "flash_crc.h"

static void flash_crc_table(uint32_t *table)
{
    uint32_t i, bit, c;
    for (i = 0; i < 256u; i++) {
        c = i;
        for (bit = 0; bit < 8u; bit++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        table[i] = c;
    }
}

uint32_t flash_crc32(uintptr_t address, uint32_t length, uint32_t *table)
{
    const volatile uint8_t *p = (const volatile uint8_t *)address;
    uint32_t crc = 0xFFFFFFFFu;
    flash_crc_table(table);
    while (length--)
        crc = table[(crc ^ *p++) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
