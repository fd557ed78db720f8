// SPDX-License-Identifier: GPL-2.0-or-later
/* What each family gives the common Cortex-M loader code (cortexm_loader.c). */
#ifndef LOADER_CORTEXM_PORT_H
#define LOADER_CORTEXM_PORT_H
#include <stdint.h>

#include "../common/fast_protocol.h"
#include "cortexm_parts.h"

/* Base of the UART the boot ROM's ISP talks on (16550 layout with FDR at 0x28). */
extern const uint32_t family_uart_base;

const struct cortexm_part *family_find_part(uint32_t id);

/* Puts the user flash at address 0. The ROM's ISP runs with part of the boot ROM mapped there,
 * and IAP Compare reads memory as the core sees it, so a block written at 0 would be compared
 * with the ROM. */
void family_map_flash_at_zero(void);

/* Core clock, UART clock and UART pins for the fast download on a crystal of crystal_khz.
 * Returns the UART's clock in Hz and puts the core clock in *cclk_khz; 0 when the crystal
 * cannot be served (then the part is not served either). */
uint32_t family_clock_setup(uint32_t crystal_khz, uint32_t *cclk_khz);

#if FAST_WINDOW
/* Receiving into a RAM ring by DMA, which goes on while IAP writes: started (or restarted
 * with the ring emptied, after the UART's FIFOs were emptied), 1; 0 when the part has no
 * memory the DMA reaches, and the UART is then read as it is. */
int family_receive_start(const struct cortexm_part *part);
/* The next byte from the ring; blocks until one came. */
uint8_t family_receive_byte(void);
#endif

#endif
