// SPDX-License-Identifier: GPL-2.0-or-later
/* Clock settings of the LPC17xx loader for a given crystal: portable C that the loader runs at
 * start-up and the host runs before it erases anything. */
#ifndef LOADER_LPC17XX_CLOCK_PLAN_H
#define LOADER_LPC17XX_CLOCK_PLAN_H
#include <stdint.h>

#include "../common/uart_divisor.h"

#define LPC17XX_FAST_BAUD 115200u

struct lpc17xx_clock_plan {
    uint32_t cclk_khz;      /* core clock, also what IAP is told */
    uint32_t pll0cfg;       /* MSEL = M - 1 (bits 14:0), NSEL = N - 1 (bits 23:16) */
    uint32_t cclkcfg;       /* cclk = Fcco / (cclkcfg + 1) */
    uint32_t oscrange;      /* 1 for a crystal above 20 MHz (SCS OSCRANGE) */
    uint32_t flashtim;      /* FLASHCFG bits 15:12 for cclk: flash accesses take flashtim + 1 clocks */
    struct uart_divisor uart; /* UART0 at 115200 baud from pclk = cclk */
};

/* Returns 1 when the main oscillator and PLL0 can run within their limits on a crystal of
 * crystal_khz and UART0 comes within 2 % of 115200 baud, else 0. */
int lpc17xx_clock_plan(uint32_t crystal_khz, struct lpc17xx_clock_plan *plan);

#endif
