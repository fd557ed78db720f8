// SPDX-License-Identifier: GPL-2.0-or-later
/* Clock settings of the ARM loader for a given crystal: portable C that the loader runs at
 * start-up and the host runs before it erases anything, so both decide alike whether a
 * crystal can be served. */
#ifndef LOADER_LPC2XXX_CLOCK_PLAN_H
#define LOADER_LPC2XXX_CLOCK_PLAN_H
#include <stdint.h>

#include "../common/uart_divisor.h"

#define LPC2XXX_FAST_BAUD 115200u

struct lpc2xxx_clock_plan {
    uint32_t cclk_khz;      /* core clock, also what IAP is told */
    uint32_t pllcfg;        /* PLLCFG value */
    uint32_t cclkcfg;       /* LPC23xx/24xx: CCLKCFG (cclk = Fcco / (cclkcfg + 1)) */
    uint32_t oscrange;      /* LPC23xx/24xx: 1 for a crystal above 20 MHz (SCS OSCRANGE) */
    uint32_t mamcr, mamtim; /* memory accelerator mode and fetch cycles */
    struct uart_divisor uart; /* UART0 at 115200 baud from pclk = cclk */
};

/* Fills *plan for a part of the given kind (enum lpc2xxx_kind) on a crystal of crystal_khz.
 * Returns 1 when the PLL can be run within its limits and UART0 comes within 2 % of 115200
 * baud, else 0. */
int lpc2xxx_clock_plan(unsigned kind, uint32_t crystal_khz, struct lpc2xxx_clock_plan *plan);

#endif
