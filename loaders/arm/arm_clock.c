/* Clocks and UART0 of the LPC2xxx, set up for the fast download and put back afterwards.
 *
 * LPC21xx/22xx: 12 MHz crystal, PLL M = 5, P = 2 (PLLCFG 0x24, Fcco 240 MHz) -> cclk 60 MHz;
 *   VPBDIV 1 -> pclk 60 MHz; UART0 divisor 32 -> 117187.5 baud (+1.7 % against 115200).
 * LPC23xx/24xx: main oscillator 12 MHz, PLL M = 12, N = 1 (Fcco = 2 * 12 * 12 MHz = 288 MHz,
 *   inside 275..550 MHz), CCLKCFG 5 -> cclk 48 MHz; UART0 pclk = cclk (PCLKSEL0[7:6] = 01);
 *   divisor 26 -> 115384.6 baud (+0.16 %), fractional divider left at 1/1. 48 MHz keeps the
 *   PLL at an integer divisor and the UART error small without relying on the fractional
 *   divider.
 * Both: MAM fully on with 4 fetch cycles (enough up to 60 MHz on every part).
 */
#include "arm_loader.h"
#include "lpc2xxx.h"
#include "lpc2xxx_parts.h"

#define LPC21_PLLCFG 0x24u              /* MSEL = 5 - 1, PSEL = 01 (P = 2) */
#define LPC21_UART_DIVISOR 32u
#define LPC23_PLLCFG ((12u - 1u) | ((1u - 1u) << 16))
#define LPC23_CCLKCFG 5u                /* 288 MHz / 6 */
#define LPC23_UART_DIVISOR 26u
#define PCLKSEL0_UART0_MASK (3u << 6)
#define PCLKSEL0_UART0_CCLK (1u << 6)
#define PINSEL0_UART0_21 0x0000000Fu    /* P0.0 TXD0, P0.1 RXD0 */
#define PINSEL0_UART0_21_ON 0x00000005u
#define PINSEL0_UART0_23 0x000000F0u    /* P0.2 TXD0, P0.3 RXD0 */
#define PINSEL0_UART0_23_ON 0x00000050u

#define UART_IDLE_POLLS 200000u         /* the ROM's last reply is a few bytes at 38400 baud */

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

static void mam_full(void)
{
    MAMCR = 0;
    MAMTIM = 4;
    MAMCR = 2;
}

static void lpc21_clocks(void)
{
    pll_off(LPC21_VPB);
    PLLCFG = LPC21_PLLCFG;
    pll_feed();
    PLLCON = 1;
    pll_feed();
    while (!(PLLSTAT & PLLSTAT_PLOCK_21))
        ;
    PLLCON = 3;
    pll_feed();
    VPBDIV = 1;
}

static void lpc23_clocks(void)
{
    pll_off(LPC23_PCLKSEL);
    SCS |= SCS_OSCEN;
    while (!(SCS & SCS_OSCSTAT))
        ;
    CLKSRCSEL = 1;
    PLLCFG = LPC23_PLLCFG;
    pll_feed();
    PLLCON = 1;
    pll_feed();
    CCLKCFG = LPC23_CCLKCFG;
    /* LPC23xx errata: PCLKSEL may be changed only while the PLL is not connected. */
    PCLKSEL0 = (PCLKSEL0 & ~PCLKSEL0_UART0_MASK) | PCLKSEL0_UART0_CCLK;
    while (!(PLLSTAT & PLLSTAT_PLOCK_23))
        ;
    PLLCON = 3;
    pll_feed();
}

static void uart_divisor(uint32_t divisor)
{
    U0LCR = 0x83; /* 8N1, divisor latch open */
    U0DLL = divisor & 0xFFu;
    U0DLM = divisor >> 8;
    U0LCR = 0x03;
}

void uart_wait_sent(void)
{
    uint32_t polls = UART_IDLE_POLLS;
    while (!(U0LSR & LSR_TEMT) && --polls)
        ;
}

uint32_t core_clock_khz(unsigned kind)
{
    return is_lpc23(kind) ? 48000u : 60000u;
}

void clock_and_uart_setup(unsigned kind)
{
    /* Let the boot ROM's answer to "G" leave the wire before its baud rate changes. */
    uart_wait_sent();
    if (is_lpc23(kind)) {
        lpc23_clocks();
        PINSEL0 = (PINSEL0 & ~PINSEL0_UART0_23) | PINSEL0_UART0_23_ON;
    } else {
        lpc21_clocks();
        PINSEL0 = (PINSEL0 & ~PINSEL0_UART0_21) | PINSEL0_UART0_21_ON;
    }
    mam_full();
    U0IER = 0;
    uart_divisor(is_lpc23(kind) ? LPC23_UART_DIVISOR : LPC21_UART_DIVISOR);
    if (has_fdr(kind))
        U0FDR = 0x10; /* DIVADDVAL 0, MULVAL 1: no fractional part */
    U0FCR = 0x07;     /* FIFOs on and emptied */
}

/* Reset values, so that the boot ROM at address 0 finds the chip as after a reset. */
void clock_and_uart_restore(unsigned kind)
{
    uart_wait_sent();
    U0IER = 0;
    uart_divisor(1);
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
        SCS &= ~SCS_OSCEN;
    } else {
        VPBDIV = 0;
    }
}
