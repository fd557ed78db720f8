// SPDX-License-Identifier: GPL-2.0-or-later
#include "uart_divisor.h"

/* pclk * MULVAL / (16 * divisor * (MULVAL + DIVADDVAL)); pclk * 15 stays below 2^32. */
static uint32_t rate_of(uint32_t pclk_hz, uint32_t divisor, uint32_t mulval, uint32_t divaddval)
{
    return pclk_hz * mulval / (16u * divisor * (mulval + divaddval));
}

static uint32_t distance(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

/* The divisor whose rate is nearest to the wanted one for one fraction (the rate goes with
 * 1 / divisor, so the two divisors around the ideal one are compared by their rates); 0 when
 * none fits 16 bits. */
static uint32_t nearest_divisor(uint32_t pclk_hz, uint32_t baud, uint32_t mulval,
                                uint32_t divaddval, uint32_t minimum)
{
    uint32_t divisor = pclk_hz * mulval / (16u * baud * (mulval + divaddval));
    if (divisor < minimum)
        divisor = minimum;
    else if (divisor == 0 || distance(rate_of(pclk_hz, divisor + 1u, mulval, divaddval), baud)
                                 < distance(rate_of(pclk_hz, divisor, mulval, divaddval), baud))
        divisor++;
    return divisor > 0xFFFFu ? 0 : divisor;
}

static void take(struct uart_divisor *out, uint32_t pclk_hz, uint32_t baud, uint32_t divisor,
                 uint32_t mulval, uint32_t divaddval)
{
    uint32_t rate = rate_of(pclk_hz, divisor, mulval, divaddval);
    uint32_t off = distance(rate, baud);
    out->divisor = (uint16_t)divisor;
    out->fdr = (uint8_t)(mulval << 4 | divaddval);
    out->baud = rate;
    /* off <= baud here for any divisor this file picks; 10000 * 4e6 would overflow, so
     * large errors are clamped first: they fail the limit anyway. */
    out->error_bp = off >= baud / 50u + 1u ? 10000u : (off * 10000u + baud - 1u) / baud;
}

int uart_divisor_for(uint32_t pclk_hz, uint32_t baud, int use_fraction, struct uart_divisor *out)
{
    uint32_t divisor, best_off, mulval, divaddval;

    out->divisor = 0;
    out->fdr = UART_FDR_NONE;
    out->baud = 0;
    out->error_bp = 10000u;
    /* The speed may come from the wire (FAST_SPEED): outside these bounds the products below
     * would leave 32 bits. */
    if (baud < UART_MIN_BAUD || baud > UART_MAX_BAUD || pclk_hz == 0 || pclk_hz > UART_MAX_PCLK_HZ)
        return 0;
    divisor = nearest_divisor(pclk_hz, baud, 1u, 0u, 1u);
    if (divisor)
        take(out, pclk_hz, baud, divisor, 1u, 0u);
    /* An integer divisor within the limit is kept even where a fraction would come nearer:
     * the LPC2131/32/34/36/38 before the /01 parts have no fractional divider behind FDR's
     * address (UM10120) and answer IAP 54 with the same part IDs, so a fraction set there is
     * silently lost and the line runs at the integer divisor's speed. */
    if (!use_fraction || out->error_bp <= UART_ERROR_LIMIT_BP)
        return out->error_bp <= UART_ERROR_LIMIT_BP;

    best_off = out->divisor ? distance(out->baud, baud) : 0xFFFFFFFFu;
    for (mulval = 1u; mulval <= 15u; mulval++) {
        for (divaddval = 1u; divaddval < mulval; divaddval++) {
            uint32_t d = nearest_divisor(pclk_hz, baud, mulval, divaddval, 3u);
            uint32_t off;
            if (!d)
                continue;
            off = distance(rate_of(pclk_hz, d, mulval, divaddval), baud);
            if (off < best_off) {
                best_off = off;
                take(out, pclk_hz, baud, d, mulval, divaddval);
            }
        }
    }
    return out->divisor != 0 && out->error_bp <= UART_ERROR_LIMIT_BP;
}
