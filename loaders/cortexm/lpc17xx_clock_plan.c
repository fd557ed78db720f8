// SPDX-License-Identifier: GPL-2.0-or-later
#include "lpc17xx_clock_plan.h"

#include "../common/pll_mn.h"

/* UM10360: the main oscillator takes 1..25 MHz (above 20 MHz in its high range); PLL0 gives
 * Fcco = 2 * M * Fin / N between 275 and 550 MHz, M 6..512, N 1..32; its lock indicator may
 * not become stable unless FREF = Fin / N lies within 100 kHz..20 MHz (4.5.13); cclk = Fcco /
 * (CCLKCFG + 1), CCLKCFG at least 2 while PLL0 is connected, and at most 100 MHz, the limit of
 * the LPC175x/176x. The plan aims at 96 MHz instead: UART0 (pclk = cclk) then makes 3 Mbaud
 * with divisor 2, 2 Mbaud with 3 and 1.5 Mbaud with 4, where 100 MHz comes within 2 % of
 * none of them; the flash takes the same wait states. */
#define FIN_MIN_KHZ 1000u
#define FIN_MAX_KHZ 25000u
#define HIGH_RANGE_KHZ 20000u
#define FCCO_MIN_KHZ 275000u
#define FCCO_MAX_KHZ 550000u
#define CCLK_MAX_KHZ 96000u
#define FREF_MIN_KHZ 100u
#define FREF_MAX_KHZ 20000u

/* FLASHTIM: flash accesses take one clock per started 20 MHz of cclk, at most 5 (100 MHz). */
static uint32_t flash_clocks(uint32_t cclk_khz)
{
    return (cclk_khz + 19999u) / 20000u;
}

int lpc17xx_clock_plan(uint32_t crystal_khz, struct lpc17xx_clock_plan *plan)
{
    static const struct pll_mn_limits limits = {
        FCCO_MIN_KHZ, FCCO_MAX_KHZ, CCLK_MAX_KHZ, FREF_MIN_KHZ, FREF_MAX_KHZ,
        3u, 16u, 1u, /* CCLKCFG at least 2 while PLL0 is connected */
    };
    struct pll_mn pll;
    uint32_t best;

    plan->cclk_khz = 0;
    plan->pll0cfg = 0;
    plan->cclkcfg = 0;
    plan->flashtim = 0;
    plan->oscrange = crystal_khz > HIGH_RANGE_KHZ;
    if (crystal_khz < FIN_MIN_KHZ || crystal_khz > FIN_MAX_KHZ)
        return 0;
    if (!pll_mn_search(crystal_khz, &limits, &pll))
        return 0;
    best = pll.cclk_khz;
    plan->cclk_khz = best;
    plan->pll0cfg = (pll.m - 1u) | (pll.n - 1u) << 16;
    plan->cclkcfg = pll.divider - 1u;
    plan->flashtim = flash_clocks(best) - 1u;
    return uart_divisor_for(best * 1000u, LPC17XX_FAST_BAUD, 1, &plan->uart);
}
