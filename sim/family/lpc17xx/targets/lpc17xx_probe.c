// SPDX-License-Identifier: GPL-2.0-or-later
// LPC17xx RAM program: main oscillator through PLL0 to 100 MHz (M 25, N 2 from a 12 MHz
// crystal, CCLKCFG 2), FLASHCFG 5 clocks, UART0 PCLK = CCLK at 115200 (DL 54), then the
// common probe; restarts through the boot ROM's reset vector.
// Variants: ROM_CLOCKS (touches no clock or UART register: relies on what the ROM left),
// NO_LOCK_WAIT (connects PLL0 before it locks), NO_FLASHCFG, CCLK_DIV2 (CCLKCFG 1 while
// PLL0 is connected), LATE_PCLKSEL (PCLKSEL0 written after PLL0 is connected instead of
// before it is enabled), FLASHCFG_CLOBBER (FLASHCFG written whole, bits 11:0 as 0).
#include <stdint.h>

#define IAP_CALL 0x1FFF1FF1
#define MAILBOX ((volatile uint32_t *)0x10001000)
#define FLASH_ADDR 0x00000000
#define FLASH_SECTOR 0
#define FLASH_BANKED 0
#define COPY_BYTES 256
#define FLASH_AT_ZERO() (*(volatile uint32_t *)0x400FC040 = 1)  // MEMMAP: user flash

#include "cortex_m_probe.h"

#define FLASHCFG REG(0x400FC000)
#define PLL0CON REG(0x400FC080)
#define PLL0CFG REG(0x400FC084)
#define PLL0STAT REG(0x400FC088)
#define PLL0FEED REG(0x400FC08C)
#define CCLKCFG REG(0x400FC104)
#define CLKSRCSEL REG(0x400FC10C)
#define SCS REG(0x400FC1A0)
#define PCLKSEL0 REG(0x400FC1A8)
#define PINSEL0 REG(0x4002C000)
#define U0 0x4000C000
#define U0RBR REG(U0 + 0x00)
#define U0DLL REG(U0 + 0x00)
#define U0DLM REG(U0 + 0x04)
#define U0FCR REG(U0 + 0x08)
#define U0LCR REG(U0 + 0x0C)
#define U0LSR REG(U0 + 0x14)
#define U0FDR REG(U0 + 0x28)

static void put(char c)
{
    while (!(U0LSR & 0x20))
        ;
    U0RBR = (uint8_t)c;
}

static char get(void)
{
    while (!(U0LSR & 0x01))
        ;
    return (char)U0RBR;
}

static void tx_idle(void)
{
    while (!(U0LSR & 0x40))
        ;
}

static void restart(void)
{
    // The boot ROM's own reset: its vector table's stack and reset handler.
    __asm__ volatile("ldr r0, =0x1FFF0000\n ldr r1, [r0]\n mov sp, r1\n ldr r0, [r0, #4]\n bx r0\n" ::: "r0", "r1");
}

#ifndef ROM_CLOCKS
static void feed(void)
{
    PLL0FEED = 0xAA;
    PLL0FEED = 0x55;
}
#endif

int main(void)
{
#ifdef ROM_CLOCKS
    probe(14750);
#else
    if (PLL0STAT & (1u << 25)) {  // the ROM left PLL0 connected: disconnect, then disable
        PLL0CON = 1;
        feed();
    }
    PLL0CON = 0;
    feed();
#ifndef LATE_PCLKSEL
    PCLKSEL0 = (PCLKSEL0 & ~(3u << 6)) | (1u << 6);
#endif
    SCS = 0x20;  // main oscillator on
    while (!(SCS & 0x40))
        ;
    CLKSRCSEL = 1;
    PLL0CFG = (1u << 16) | (25u - 1);  // N 2, M 25: Fcco = 2 x 25 x 12 MHz / 2 = 300 MHz
    feed();
    PLL0CON = 1;
    feed();
    CCLKCFG = 2;
#if defined(FLASHCFG_CLOBBER)
    FLASHCFG = 4u << 12;
#elif !defined(NO_FLASHCFG)
    FLASHCFG = (FLASHCFG & 0x0FFF) | (4u << 12);
#endif
#ifndef NO_LOCK_WAIT
    while (!(PLL0STAT & (1u << 26)))
        ;
#endif
    PLL0CON = 3;
    feed();
#ifdef CCLK_DIV2
    CCLKCFG = 1;
#endif
#ifdef LATE_PCLKSEL
    PCLKSEL0 = (PCLKSEL0 & ~(3u << 6)) | (1u << 6);
#endif
    PINSEL0 = (PINSEL0 & ~0xF0u) | 0x50;
    U0LCR = 0x83;
    U0DLL = 54;
    U0DLM = 0;
    U0FDR = 0x10;
    U0LCR = 0x03;
    U0FCR = 0x07;
    probe(100000);
#endif
    for (;;)
        ;
}
