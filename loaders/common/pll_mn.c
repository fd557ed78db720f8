// SPDX-License-Identifier: GPL-2.0-or-later
#include "pll_mn.h"

#define M_MIN 6u
#define M_MAX 512u
#define N_MAX 32u

int pll_mn_search(uint32_t fin_khz, const struct pll_mn_limits *limits, struct pll_mn *out)
{
    uint32_t divider, n;

    out->cclk_khz = 0;
    out->m = 0;
    out->n = 0;
    out->divider = 0;
    for (divider = limits->divider_min; divider <= limits->divider_max; divider += limits->divider_step) {
        for (n = 1u; n <= N_MAX && fin_khz >= limits->fref_min_khz * n; n++) {
            /* the highest M for the highest cclk, or for the highest Fcco where that binds first */
            uint32_t top = limits->cclk_max_khz * divider;
            uint32_t m, fcco, cclk;
            if (top > limits->fcco_max_khz)
                top = limits->fcco_max_khz;
            m = top * n / (2u * fin_khz);
            if (fin_khz > limits->fref_max_khz * n)
                continue;
            if (m > M_MAX)
                m = M_MAX;
            if (m < M_MIN)
                continue;
            fcco = 2u * m * fin_khz / n;
            cclk = fcco / divider;
            if (fcco < limits->fcco_min_khz || fcco > limits->fcco_max_khz || cclk <= out->cclk_khz)
                continue;
            out->cclk_khz = cclk;
            out->m = m;
            out->n = n;
            out->divider = divider;
        }
    }
    return out->cclk_khz != 0;
}
