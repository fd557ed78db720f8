// SPDX-License-Identifier: GPL-2.0-or-later
/* The M/N search of the NXP main PLL that the LPC23xx/24xx (PLL) and the LPC17xx (PLL0) share:
 *
 *   Fcco = 2 * M * Fin / N, M 6..512, N 1..32; cclk = Fcco / divider (CCLKCFG + 1)
 *
 * Each family gives its limits; Fin's own range is the caller's to check. Portable C: the
 * loaders plan their clocks with it and the host checks a crystal with the same code. */
#ifndef LOADER_PLL_MN_H
#define LOADER_PLL_MN_H
#include <stdint.h>

struct pll_mn_limits {
    uint32_t fcco_min_khz, fcco_max_khz;
    uint32_t cclk_max_khz;
    uint32_t fref_min_khz, fref_max_khz; /* Fin / N */
    uint32_t divider_min, divider_max, divider_step;
};

struct pll_mn {
    uint32_t cclk_khz;
    uint32_t m, n, divider;
};

/* The highest cclk within the limits; among equals the smallest divider and N. Returns 0 when
 * no setting fits (*out then holds cclk 0). */
int pll_mn_search(uint32_t fin_khz, const struct pll_mn_limits *limits, struct pll_mn *out);

#endif
