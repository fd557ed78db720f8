// SPDX-License-Identifier: GPL-2.0-or-later
// LPC214x-style RAM program: identifies the part, raises the clock to 60 MHz with the PLL
// (M=5, P=2 from 12 MHz), sets UART0 to divisor 32, greets, echoes one byte plus one, writes
// flash through IAP 50/51/56, compares the vectors under both memory maps, reads the test
// mark, restores the registers it changed and returns (the start code jumps to 0).
// Variants leave out one step a real chip needs: NO_FEED, BAD_FEED, NO_LOCK_WAIT,
// NO_PINSEL, NO_DLAB, KEEP_MEMMAP, MAMTIM_2 (2 fetch cycles at 60 MHz).
#include "lpc2xxx_regs.h"

static void feed(void)
{
#if defined(NO_FEED)
#elif defined(BAD_FEED)
    PLLFEED = 0xAA;
    (void)PLLSTAT;  // another bus cycle between the two writes voids the feed
    PLLFEED = 0x55;
#else
    PLLFEED = 0xAA;
    PLLFEED = 0x55;
#endif
}

static uint32_t buffer[64];
static uint32_t vectors[64];

void main(void)
{
    uint32_t value = 0;
    MAILBOX[0] = iap(54, 0, 0, 0, 0, &value);
    MAILBOX[1] = value;

    PLLCFG = (5 - 1) | (1 << 5);  // M = 5, P = 2: Fcco 240 MHz
    feed();
    PLLCON = 1;
    feed();
#ifndef NO_LOCK_WAIT
    while (!(PLLSTAT & (1 << 10)))
        ;
#endif
    PLLCON = 3;
    feed();
    MAMCR = 0;
#ifdef MAMTIM_2
    MAMTIM = 2;
#else
    MAMTIM = 4;
#endif
    MAMCR = 2;
    VPBDIV = 1;

#ifndef NO_PINSEL
    PINSEL0 = (PINSEL0 & ~0xFu) | 0x5u;
#endif
#ifndef NO_DLAB
    U0LCR = 0x83;
#endif
    U0DLL = 32;
    U0DLM = 0;
    U0LCR = 0x03;
    U0FCR = 0x07;
    uart_puts("hello\r\n");
    uart_put((char)(uart_get() + 1));

    for (uint32_t i = 0; i < 64; ++i) {
        buffer[i] = i * 0x01010101u + 0x03050709u;
        vectors[i] = 0xE59FF018u + i;
    }
    MAILBOX[2] = iap(50, 1, 1, 0, 0, 0);
    MAILBOX[3] = iap(51, 0x1000, (uint32_t)buffer, 256, 60000, 0);
    MAILBOX[4] = iap(56, 0x1000, (uint32_t)buffer, 256, 0, &value);
    // Sector 0: at address 0 the core sees the boot block until MEMMAP selects user flash.
    iap(50, 0, 0, 0, 0, 0);
    MAILBOX[5] = iap(51, 0, (uint32_t)vectors, 256, 60000, 0);
    MAILBOX[6] = iap(56, 0, (uint32_t)vectors, 64, 0, &value);
    MAILBOX[7] = value;
    MEMMAP = 1;
    MAILBOX[8] = iap(56, 0, (uint32_t)vectors, 64, 0, 0);
    MAILBOX[9] = *(volatile uint32_t *)0x7FFFFFEC;
    MAILBOX[10] = iap(51, 0x1000, (uint32_t)buffer, 256, 60000, 0);  // not prepared again

    uart_puts("bye\r\n");
    while (!(U0LSR & 0x40))
        ;
    PLLCON = 0;
    feed();
    VPBDIV = 0;
    PINSEL0 = 0;
    MAMCR = 0;
#ifndef KEEP_MEMMAP
    MEMMAP = 0;
#endif
}
