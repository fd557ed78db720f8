// SPDX-License-Identifier: GPL-2.0-or-later
/* Flash bank sizes of the LPC43xx from the flash configuration word that IAP 54 returns. */
#ifndef LOADER_LPC43XX_BANKS_H
#define LOADER_LPC43XX_BANKS_H
#include <stdint.h>

/* Sectors in bank 0 (A) or 1 (B); 0 when the bank has no flash or the word is unknown. */
unsigned lpc43xx_bank_sectors(uint32_t flash_config, unsigned bank);
/* Bytes in the first sectors of a bank: 8 of 8 KiB, then 64 KiB each. */
uint32_t lpc43xx_bank_bytes(unsigned sectors);

#endif
