// SPDX-License-Identifier: GPL-2.0-or-later
// LPC23xx-style clock set-up: main oscillator on, PLL0 from it with M=12, N=1 (Fcco 288 MHz),
// CCLK = Fcco/4 = 72 MHz, UART0 clock = CCLK, divisor 39 (115384.6 baud), pins P0.2/P0.3.
// NO_OSC_WAIT selects the oscillator before it reports running; EVEN_CCLKCFG divides by 5
// (CCLKCFG 4, a value UM10211 forbids).
#include "lpc2xxx_regs.h"

static void feed(void)
{
    PLLFEED = 0xAA;
    PLLFEED = 0x55;
}

void main(void)
{
    SCS |= 0x20;  // OSCEN
#ifndef NO_OSC_WAIT
    while (!(SCS & 0x40))  // OSCSTAT
        ;
#endif
    CLKSRCSEL = 1;
    PLLCFG = (12 - 1) | ((1 - 1) << 16);
    feed();
    PLLCON = 1;
    feed();
#ifdef EVEN_CCLKCFG
    CCLKCFG = 4;
#else
    CCLKCFG = 3;
#endif
    while (!(PLLSTAT & (1u << 26)))
        ;
    PLLCON = 3;
    feed();
    PCLKSEL0 = (PCLKSEL0 & ~(3u << 6)) | (1u << 6);
    PINSEL0 = (PINSEL0 & ~0xF0u) | 0x50u;
    U0LCR = 0x83;
    U0DLL = 39;
    U0DLM = 0;
    U0FDR = 0x10;
    U0LCR = 0x03;
    uart_puts("23xx\r\n");
    uint32_t id = 0;
    MAILBOX[0] = iap(54, 0, 0, 0, 0, &id);
    MAILBOX[1] = id;
    while (!(U0LSR & 0x40))
        ;
    PLLCON = 0;
    feed();
    MEMMAP = 0;
}
