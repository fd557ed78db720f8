// SPDX-License-Identifier: GPL-2.0-or-later
// LPC11xx/LPC13xx RAM program: system oscillator (12 MHz crystal) through the system PLL
// (M = PLL_M, P 2) as the main clock, FLASHCFG for the clock, UART clock divider 1, UART on
// PIO1_6/PIO1_7 at 115200 (divisor DL, FDR 0x10 or FDR), then the common probe; restarts
// through AIRCR. PLL_M 4 gives 48 MHz (LPC11xx), 6 gives 72 MHz (LPC13xx).
// Variants: NO_MAIN_UEN (never toggles MAINCLKUEN, so the main clock stays on the IRC),
// NO_UART_CLOCK (leaves the UART's AHB clock off), NO_IOCON (leaves the pins as GPIO),
// ROM_CLOCKS (touches no clock or UART register), PLL_M_TOO_HIGH (M 5: 60 MHz).
#include <stdint.h>

#define IAP_CALL 0x1FFF1FF1
#define MAILBOX ((volatile uint32_t *)0x10001000)
#define FLASH_ADDR 0x00000000
#define FLASH_SECTOR 0
#define FLASH_BANKED 0
#define COPY_BYTES 256
#define FLASH_AT_ZERO() (*(volatile uint32_t *)0x40048000 = 2)  // SYSMEMREMAP: user flash

#include "cortex_m_probe.h"

#define SYSPLLCTRL REG(0x40048008)
#define SYSPLLSTAT REG(0x4004800C)
#define SYSPLLCLKSEL REG(0x40048040)
#define SYSPLLCLKUEN REG(0x40048044)
#define MAINCLKSEL REG(0x40048070)
#define MAINCLKUEN REG(0x40048074)
#define SYSAHBCLKDIV REG(0x40048078)
#define SYSAHBCLKCTRL REG(0x40048080)
#define UARTCLKDIV REG(0x40048098)
#define PDRUNCFG REG(0x40048238)
#define FLASHCFG REG(0x4003C010)
#define IOCON_PIO1_6 REG(0x400440A4)
#define IOCON_PIO1_7 REG(0x400440A8)
#define AIRCR REG(0xE000ED0C)
#define U 0x40008000
#define URBR REG(U + 0x00)
#define UDLL REG(U + 0x00)
#define UDLM REG(U + 0x04)
#define UFCR REG(U + 0x08)
#define ULCR REG(U + 0x0C)
#define ULSR REG(U + 0x14)
#define UFDR REG(U + 0x28)

static void put(char c)
{
    while (!(ULSR & 0x20))
        ;
    URBR = (uint8_t)c;
}

static char get(void)
{
    while (!(ULSR & 0x01))
        ;
    return (char)URBR;
}

static void tx_idle(void)
{
    while (!(ULSR & 0x40))
        ;
}

static void restart(void)
{
    AIRCR = 0x05FA0004;
}

int main(void)
{
#ifdef ROM_CLOCKS
    probe(12000);
#else
#ifdef PLL_M_TOO_HIGH
    const uint32_t m = 5;
#else
    const uint32_t m = PLL_M;
#endif
    PDRUNCFG &= ~(1u << 5);  // system oscillator on
    for (volatile int i = 0; i < 2000; ++i)
        ;
    SYSPLLCLKSEL = 1;
    SYSPLLCLKUEN = 0;
    SYSPLLCLKUEN = 1;
    SYSPLLCTRL = (m - 1) | (1u << 5);  // P 2
    PDRUNCFG &= ~(1u << 7);            // PLL on
    while (!(SYSPLLSTAT & 1))
        ;
    FLASHCFG = 2;
    MAINCLKSEL = 3;
#ifndef NO_MAIN_UEN
    MAINCLKUEN = 0;
    MAINCLKUEN = 1;
#endif
    SYSAHBCLKDIV = 1;
#ifndef NO_UART_CLOCK
    SYSAHBCLKCTRL |= (1u << 12) | (1u << 16);
#else
    SYSAHBCLKCTRL = (SYSAHBCLKCTRL & ~(1u << 12)) | (1u << 16);
#endif
#ifndef NO_IOCON
    IOCON_PIO1_6 = (IOCON_PIO1_6 & ~7u) | 1;
    IOCON_PIO1_7 = (IOCON_PIO1_7 & ~7u) | 1;
#endif
    UARTCLKDIV = 1;
    ULCR = 0x83;
    UDLL = DL;
    UDLM = 0;
    UFDR = FDR;
    ULCR = 0x03;
    UFCR = 0x07;
    probe(12000 * m);
#endif
    for (;;)
        ;
}
