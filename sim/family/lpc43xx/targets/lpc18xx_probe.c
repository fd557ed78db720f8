// SPDX-License-Identifier: GPL-2.0-or-later
// LPC18xx RAM program: the core stays on the 12 MHz IRC; the crystal oscillator drives
// BASE_USARTn_CLK; USART0 on P2_0/P2_1 (or USART3 on P2_3/P2_4 with USART3) at 115200
// (DL 4, FDR 5/8 from 12 MHz); IAP 49 first, then the common probe on bank A through the
// pointer at 0x10400100; restarts through AIRCR.
// Variants: USART3, NO_IAP_INIT.
#include <stdint.h>

#define IAP_CALL (*(volatile uint32_t *)0x10400100)
#define MAILBOX ((volatile uint32_t *)0x10002000)
#define FLASH_ADDR 0x1A000000
#define FLASH_SECTOR 0
#define FLASH_BANK 0
#define FLASH_BANKED 1
#define COPY_BYTES 512

#include "cortex_m_probe.h"

#define XTAL_OSC_CTRL REG(0x40050018)
#define AIRCR REG(0xE000ED0C)
#ifdef USART3
#define BASE_UART_CLK REG(0x400500A8)
#define SFSP_TX REG(0x4008610C)
#define SFSP_RX REG(0x40086110)
#define PIN_FUNCTION 2
#define U 0x400C2000
#else
#define BASE_UART_CLK REG(0x4005009C)
#define SFSP_TX REG(0x40086100)
#define SFSP_RX REG(0x40086104)
#define PIN_FUNCTION 1
#define U 0x40081000
#endif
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
    XTAL_OSC_CTRL = 0;  // on, low-frequency mode
    for (volatile int i = 0; i < 2000; ++i)
        ;
    BASE_UART_CLK = (0x06u << 24) | (1u << 11);
    SFSP_TX = PIN_FUNCTION;
    SFSP_RX = PIN_FUNCTION | 0x40;
    ULCR = 0x83;
    UDLL = 4;
    UDLM = 0;
    UFDR = (8u << 4) | 5u;
    ULCR = 0x03;
    UFCR = 0x07;
    probe(12000);
    for (;;)
        ;
}
