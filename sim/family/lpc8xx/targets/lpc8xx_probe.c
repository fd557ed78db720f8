// SPDX-License-Identifier: GPL-2.0-or-later
// LPC8xx RAM program: the 12 MHz IRC through the system PLL (M 2, P 4) to 24 MHz, FLASHCFG 2
// clocks, UART clock divider 1 and the fractional generator off (DIV 0xFF, MULT 0), U0_TXD on
// PIO0_4 and U0_RXD on PIO0_0 through the switch matrix, USART0 8N1 at 115200 (BRG 12), then
// the common probe; restarts through AIRCR.
// Variants: NO_SWM (no pin assignment), NO_ENABLE (CFG without ENABLE), FLASH_1CLK
// (FLASHCFG 1 clock at 24 MHz), ROM_CLOCKS (touches no clock or USART register).
#include <stdint.h>

#define IAP_CALL 0x1FFF1FF1
#define MAILBOX ((volatile uint32_t *)0x10000C00)
#define FLASH_ADDR 0x00000000
#define FLASH_SECTOR 0
#define FLASH_BANKED 0
#define COPY_BYTES 256

#include "cortex_m_probe.h"

#define SYSPLLCTRL REG(0x40048008)
#define SYSPLLSTAT REG(0x4004800C)
#define SYSPLLCLKSEL REG(0x40048040)
#define SYSPLLCLKUEN REG(0x40048044)
#define MAINCLKSEL REG(0x40048070)
#define MAINCLKUEN REG(0x40048074)
#define SYSAHBCLKCTRL REG(0x40048080)
#define UARTCLKDIV REG(0x40048094)
#define UARTFRGDIV REG(0x400480F0)
#define UARTFRGMULT REG(0x400480F4)
#define PDRUNCFG REG(0x40048238)
#define FLASHCFG REG(0x40040010)
#define PINASSIGN0 REG(0x4000C000)
#define AIRCR REG(0xE000ED0C)
#define U0 0x40064000
#define U0CFG REG(U0 + 0x00)
#define U0STAT REG(U0 + 0x08)
#define U0RXDAT REG(U0 + 0x14)
#define U0TXDAT REG(U0 + 0x1C)
#define U0BRG REG(U0 + 0x20)

static void put(char c)
{
    while (!(U0STAT & 0x04))
        ;
    U0TXDAT = (uint8_t)c;
}

static char get(void)
{
    while (!(U0STAT & 0x01))
        ;
    return (char)U0RXDAT;
}

static void tx_idle(void)
{
    while (!(U0STAT & 0x08))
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
    SYSPLLCLKSEL = 0;
    SYSPLLCLKUEN = 0;
    SYSPLLCLKUEN = 1;
    SYSPLLCTRL = (2u - 1) | (2u << 5);  // M 2, P 4: Fcco 192 MHz
    PDRUNCFG &= ~(1u << 7);
    while (!(SYSPLLSTAT & 1))
        ;
#ifdef FLASH_1CLK
    FLASHCFG = 0;
#else
    FLASHCFG = 1;
#endif
    MAINCLKSEL = 3;
    MAINCLKUEN = 0;
    MAINCLKUEN = 1;
    SYSAHBCLKCTRL |= (1u << 7) | (1u << 14);
#ifndef NO_SWM
    PINASSIGN0 = (PINASSIGN0 & 0xFFFF0000u) | (0u << 8) | 4u;
#endif
    UARTCLKDIV = 1;
    UARTFRGDIV = 0xFF;
    UARTFRGMULT = 0;
    U0BRG = 12;
#ifdef NO_ENABLE
    U0CFG = 1u << 2;
#else
    U0CFG = 1u | (1u << 2);
#endif
    probe(24000);
#endif
    for (;;)
        ;
}
