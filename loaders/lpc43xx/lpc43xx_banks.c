// SPDX-License-Identifier: GPL-2.0-or-later
#include "lpc43xx_banks.h"

unsigned lpc43xx_bank_sectors(uint32_t flash_config, unsigned bank)
{
    /* Low byte of the configuration word (UM10503, IAP read part ID). */
    switch (flash_config & 0xFFu) {
    case 0x00u: return 15; /* LPC43x7: 2 x 512 KiB */
    case 0x22u: return 13; /* LPC43x5: 2 x 384 KiB */
    case 0x44u: return 11; /* LPC43x3: 2 x 256 KiB */
    case 0x80u: return bank == 0 ? 15u : 0u; /* LPC43x2: bank A, 512 KiB, only */
    default: return 0;     /* 0xFF: no flash */
    }
}

uint32_t lpc43xx_bank_bytes(unsigned sectors)
{
    if (sectors <= 8)
        return sectors * 8192u;
    return 8u * 8192u + (sectors - 8u) * 65536u;
}
