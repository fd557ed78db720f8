// SPDX-License-Identifier: GPL-2.0-or-later
#include "lpc2xxx_clock_plan.h"

#include "lpc2xxx_parts.h"
#include "../common/pll_mn.h"

/* LPC21xx/22xx (UM10114, UM10139, UM10161): cclk = M * Fosc, M 1..32, at most 60 MHz;
 * Fcco = cclk * 2 * P (P = 1, 2, 4, 8) between 156 and 320 MHz; the PLL takes 10..25 MHz. */
#define LPC21_CCLK_MAX_KHZ 60000u
#define LPC21_FOSC_MIN_KHZ 10000u
#define LPC21_FOSC_MAX_KHZ 25000u
#define LPC21_FCCO_MIN_KHZ 156000u
#define LPC21_FCCO_MAX_KHZ 320000u

/* LPC23xx/24xx (UM10211, UM10237): Fcco = 2 * M * Fin / N, M 6..512, N 1..32, between 275
 * and 550 MHz; cclk = Fcco / (CCLKCFG + 1) with CCLKCFG odd. The main oscillator takes
 * 1..24 MHz, above 20 MHz in its high range. cclk stays at 60 MHz or below: the LPC23xx
 * errata limit code running from flash to 60 MHz. The PLL input Fin / N is at least 32 kHz. */
#define LPC23_CCLK_MAX_KHZ 60000u
#define LPC23_FIN_MIN_KHZ 1000u
#define LPC23_FIN_MAX_KHZ 24000u
#define LPC23_HIGH_RANGE_KHZ 20000u
#define LPC23_FCCO_MIN_KHZ 275000u
#define LPC23_FCCO_MAX_KHZ 550000u
#define LPC23_FREF_MIN_KHZ 32u
/* The LPC2368 errata sheet ES_LPC2368 (rev. 1.1) limits Fcco to 290 MHz on early silicon;
 * the ID does not tell the revisions apart, so a plan within that limit is taken wherever it
 * still makes every standard speed of the fast download within 2 %. */
#define LPC23_FCCO_ERRATA_KHZ 290000u

/* MAM fetch cycles as the user manuals recommend: 1 below 20 MHz, 2 below 40, else 3. */
static uint32_t mam_cycles(uint32_t cclk_khz)
{
    return cclk_khz < 20000u ? 1u : cclk_khz < 40000u ? 2u : 3u;
}

static int plan_lpc21(uint32_t fosc_khz, struct lpc2xxx_clock_plan *plan)
{
    uint32_t m, p;
    if (fosc_khz < LPC21_FOSC_MIN_KHZ || fosc_khz > LPC21_FOSC_MAX_KHZ)
        return 0;
    for (m = LPC21_CCLK_MAX_KHZ / fosc_khz; m >= 1u; m--) {
        uint32_t cclk = m * fosc_khz;
        for (p = 0; p < 4u; p++) {
            uint32_t fcco = cclk * 2u << p;
            if (fcco >= LPC21_FCCO_MIN_KHZ && fcco <= LPC21_FCCO_MAX_KHZ) {
                plan->cclk_khz = cclk;
                plan->pllcfg = (m - 1u) | p << 5;
                return 1;
            }
        }
    }
    return 0;
}

/* 115200, 230400, 460800 and 921600 baud within 2 % from pclk = cclk (the UART has a
 * fraction). 921600 is enough to ask: the divisor and fraction that make it make half the
 * speed with twice the divisor, at the same error. */
static int makes_standard_speeds(uint32_t cclk_khz)
{
    struct uart_divisor unused;
    return uart_divisor_for(cclk_khz * 1000u, 8u * LPC2XXX_FAST_BAUD, 1, &unused);
}

static int plan_lpc23(uint32_t fin_khz, struct lpc2xxx_clock_plan *plan)
{
    static const struct pll_mn_limits manual = {
        LPC23_FCCO_MIN_KHZ, LPC23_FCCO_MAX_KHZ, LPC23_CCLK_MAX_KHZ,
        LPC23_FREF_MIN_KHZ, LPC23_FIN_MAX_KHZ, /* no bound on Fin / N but Fin's own */
        2u, 16u, 2u,                           /* CCLKCFG odd: even dividers */
    };
    struct pll_mn_limits errata = manual;
    struct pll_mn pll;
    if (fin_khz < LPC23_FIN_MIN_KHZ || fin_khz > LPC23_FIN_MAX_KHZ)
        return 0;
    plan->oscrange = fin_khz > LPC23_HIGH_RANGE_KHZ;
    errata.fcco_max_khz = LPC23_FCCO_ERRATA_KHZ;
    if (!pll_mn_search(fin_khz, &errata, &pll) || !makes_standard_speeds(pll.cclk_khz)) {
        if (!pll_mn_search(fin_khz, &manual, &pll))
            return 0;
    }
    plan->cclk_khz = pll.cclk_khz;
    plan->pllcfg = (pll.m - 1u) | (pll.n - 1u) << 16;
    plan->cclkcfg = pll.divider - 1u;
    return 1;
}

int lpc2xxx_clock_plan(unsigned kind, uint32_t crystal_khz, struct lpc2xxx_clock_plan *plan)
{
    int lpc23 = kind == LPC23_PCLKSEL || kind == LPC24_NOT_SERVED;
    int has_fdr = kind == LPC21_VPB_FDR || lpc23;

    plan->cclk_khz = 0;
    plan->pllcfg = 0;
    plan->cclkcfg = 0;
    plan->oscrange = 0;
    if (!(lpc23 ? plan_lpc23(crystal_khz, plan) : plan_lpc21(crystal_khz, plan)))
        return 0;
    /* The LPC23xx/24xx errata advise against the fully enabled MAM: partial there. */
    plan->mamcr = lpc23 ? 1u : 2u;
    plan->mamtim = mam_cycles(plan->cclk_khz);
    return uart_divisor_for(plan->cclk_khz * 1000u, LPC2XXX_FAST_BAUD, has_fdr, &plan->uart);
}
