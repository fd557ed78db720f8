// SPDX-License-Identifier: GPL-2.0-or-later
/* Divisor of a 16550-style NXP UART (LPC2xxx, LPC17xx, LPC11xx/13xx, LPC18xx/43xx) for a baud
 * rate: the 16-bit divisor latch (DLM:DLL) and the fractional divider (FDR = MULVAL << 4 |
 * DIVADDVAL), with 16 samples per bit:
 *
 *   baud = pclk / (16 * divisor * (1 + DIVADDVAL / MULVAL))
 *
 * Portable C: the loaders set their UART with it and the host checks with the same code,
 * before anything is erased, that a crystal gives a usable line. */
#ifndef LOADER_UART_DIVISOR_H
#define LOADER_UART_DIVISOR_H
#include <stdint.h>

#define UART_FDR_NONE 0x10u          /* MULVAL 1, DIVADDVAL 0: the reset value, no fraction */
#define UART_ERROR_LIMIT_BP 200u     /* 2 %: what both ends of an 8N1 line tolerate together */
#define UART_MIN_BAUD 1200u
#define UART_MAX_BAUD 4000000u
#define UART_MAX_PCLK_HZ 250000000u

struct uart_divisor {
    uint16_t divisor;   /* DLM:DLL, at least 1 (at least 3 with a fraction, as NXP requires) */
    uint8_t fdr;        /* UART_FDR_NONE or MULVAL << 4 | DIVADDVAL */
    uint32_t baud;      /* the rate these give, rounded down */
    uint32_t error_bp;  /* |baud - wanted| in hundredths of a percent, rounded up */
};

/* Fills *out with the integer divisor nearest to the wanted rate; when use_fraction is set and
 * that one is more than 2 % off, with the divisor and fraction that come nearest instead.
 * Returns 1 when the result is within 2 % of baud, else 0 (*out is filled all the same, with
 * divisor 0 when baud or pclk_hz is outside UART_MIN_BAUD..UART_MAX_BAUD or above
 * UART_MAX_PCLK_HZ). */
int uart_divisor_for(uint32_t pclk_hz, uint32_t baud, int use_fraction, struct uart_divisor *out);

#endif
