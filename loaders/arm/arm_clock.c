// SPDX-License-Identifier: GPL-2.0-or-later
/* Clocks and UART0 of the LPC2xxx, set up for the fast download and put back afterwards.
 * What to set comes from lpc2xxx_clock_plan.c for the crystal in the parameter block:
 *
 * LPC21xx/22xx: PLL M/P from the crystal, cclk up to 60 MHz, VPBDIV 1 (pclk = cclk); MAM
 *   fully on. 12 MHz: M 5, P 2 -> 60 MHz.
 * LPC23xx/24xx: main oscillator through PLL M/N and CCLKCFG, cclk up to 60 MHz; UART0 pclk =
 *   cclk (PCLKSEL0[7:6] = 01); MAM partly on (fully on is unreliable by the errata).
 *   Fcco at most 290 MHz where that still serves (early LPC2368 errata): 12 MHz: M 145,
 *   N 12 (Fcco 290 MHz), CCLKCFG 5 -> 48.33 MHz.
 * UART0: the integer divisor nearest to 115200 baud; on parts with a fractional divider
 * (LPC2103, LPC213x/214x, LPC23xx/24xx) divisor and fraction instead only when the integer one
 * is more than 2 % off: the LPC213x without /01 ignore the fraction (60 MHz: 33 is -1.4 %).
 */
#include "../common/uart_16550.h"
#include "arm_loader.h"
#include "lpc2xxx.h"
#include "lpc2xxx_clock_plan.h"
#include "lpc2xxx_parts.h"

#define PCLKSEL0_UART0_MASK (3u << 6)
#define PCLKSEL0_UART0_CCLK (1u << 6)
#define SCS_OSCRANGE (1u << 4)
#define PINSEL0_UART0_21 0x0000000Fu    /* P0.0 TXD0, P0.1 RXD0 */
#define PINSEL0_UART0_21_ON 0x00000005u
#define PINSEL0_UART0_23 0x000000F0u    /* P0.2 TXD0, P0.3 RXD0 */
#define PINSEL0_UART0_23_ON 0x00000050u

/* A crystal starts within a few ms; some 10 cycles a poll at the ROM's clock make this
 * bound several hundred ms, reached only when no crystal oscillates. */
#define OSCILLATOR_POLLS 1000000u

static int is_lpc23(unsigned kind)
{
    return kind == LPC23_PCLKSEL || kind == LPC24_NOT_SERVED;
}

static int has_fdr(unsigned kind)
{
    return kind != LPC21_VPB && kind != LPC22_EXTERNAL;
}

static void pll_feed(void)
{
    PLLFEED = 0xAA;
    PLLFEED = 0x55;
}

/* Disconnect first, then switch off: the PLL must not be disabled while connected. */
static void pll_off(unsigned kind)
{
    if (PLLSTAT & (is_lpc23(kind) ? PLLSTAT_PLLC_23 : PLLSTAT_PLLC_21)) {
        PLLCON = 1;
        pll_feed();
    }
    PLLCON = 0;
    pll_feed();
}

static void lpc21_clocks(const struct lpc2xxx_clock_plan *plan)
{
    pll_off(LPC21_VPB);
    PLLCFG = plan->pllcfg;
    pll_feed();
    PLLCON = 1;
    pll_feed();
    while (!(PLLSTAT & PLLSTAT_PLOCK_21))
        ;
    PLLCON = 3;
    pll_feed();
    VPBDIV = 1;
}

static int lpc23_clocks(const struct lpc2xxx_clock_plan *plan)
{
    uint32_t polls = OSCILLATOR_POLLS;
    pll_off(LPC23_PCLKSEL);
    SCS = (SCS & ~SCS_OSCRANGE) | (plan->oscrange ? SCS_OSCRANGE : 0u);
    SCS |= SCS_OSCEN;
    while (!(SCS & SCS_OSCSTAT))
        if (!--polls)
            return 0;
    CLKSRCSEL = 1;
    PLLCFG = plan->pllcfg;
    pll_feed();
    PLLCON = 1;
    pll_feed();
    CCLKCFG = plan->cclkcfg;
    /* LPC23xx errata: PCLKSEL may be changed only while the PLL is not connected. */
    PCLKSEL0 = (PCLKSEL0 & ~PCLKSEL0_UART0_MASK) | PCLKSEL0_UART0_CCLK;
    while (!(PLLSTAT & PLLSTAT_PLOCK_23))
        ;
    PLLCON = 3;
    pll_feed();
    return 1;
}

void uart_wait_sent(void)
{
    uart16550_wait_sent(UART0_BASE);
}

int clock_and_uart_setup(unsigned kind, const struct lpc2xxx_clock_plan *plan)
{
    /* Let the boot ROM's answer to "G" leave the wire before its baud rate changes. */
    uart_wait_sent();
    if (is_lpc23(kind)) {
        if (!lpc23_clocks(plan))
            return 0;
        PINSEL0 = (PINSEL0 & ~PINSEL0_UART0_23) | PINSEL0_UART0_23_ON;
    } else {
        lpc21_clocks(plan);
        PINSEL0 = (PINSEL0 & ~PINSEL0_UART0_21) | PINSEL0_UART0_21_ON;
    }
    MAMCR = 0;
    MAMTIM = plan->mamtim;
    MAMCR = plan->mamcr;
    U0IER = 0;
    uart16550_set(UART0_BASE, &plan->uart, has_fdr(kind));
    return 1;
}

/* Another line speed, once the last answer has left at the old one. */
void uart_set_speed(unsigned kind, const struct uart_divisor *divisor)
{
    uart_wait_sent();
    uart16550_set(UART0_BASE, divisor, has_fdr(kind));
}

int uart_has_fraction(unsigned kind)
{
    return has_fdr(kind);
}

/* Reset values, so that the boot ROM at address 0 finds the chip as after a reset. */
void clock_and_uart_restore(unsigned kind)
{
    uart_wait_sent();
    U0IER = 0;
    uart16550_latch(UART0_BASE, 1);
    U0LCR = 0;
    U0FCR = 0;
    if (has_fdr(kind))
        U0FDR = 0x10;
    PINSEL0 &= is_lpc23(kind) ? ~PINSEL0_UART0_23 : ~PINSEL0_UART0_21;

    MAMCR = 0;
    MAMTIM = 7;
    pll_off(kind);
    PLLCFG = 0;
    pll_feed();
    if (is_lpc23(kind)) {
        PCLKSEL0 &= ~PCLKSEL0_UART0_MASK;
        CCLKCFG = 0;
        CLKSRCSEL = 0; /* internal RC oscillator */
        SCS &= ~(SCS_OSCEN | SCS_OSCRANGE);
    } else {
        VPBDIV = 0;
    }
}
