// SPDX-License-Identifier: GPL-2.0-or-later
/* The Cortex-M loaders' tables of the parts they serve, looked up by the ID that IAP 54
 * returns. Portable C: the host checks with the same tables which parts a loader serves. */
#ifndef LOADER_CORTEXM_PARTS_H
#define LOADER_CORTEXM_PARTS_H
#include <stdint.h>

struct cortexm_part {
    uint32_t id;
    uint16_t flash_kib;
    uint8_t sectors;      /* sectors that IAP 50 prepares: 0 .. sectors - 1 */
    uint8_t copy_kib;     /* the largest IAP copy (51) the part takes: 1 or 4 KiB */
};

/* LPC1752..1769: UART0 on P0.2/P0.3, PLL0 (lpc17xx_parts.c). */
const struct cortexm_part *lpc17xx_find_part(uint32_t id);
/* KiB of AHB SRAM from 0x2007C000 (which the GPDMA reaches) on an LPC17xx part from that table;
 * 0: none. */
unsigned lpc17xx_ahb_sram_kib(const struct cortexm_part *part);
/* LPC111x, LPC11Cxx, LPC1313/1343 with 8 KiB of RAM: UART on PIO1_6/PIO1_7 (lpc11xx_parts.c). */
const struct cortexm_part *lpc11xx_find_part(uint32_t id);

#endif
