// SPDX-License-Identifier: GPL-2.0-or-later
// LPC43xx RAM program (Thumb-2): USART3 on P2_3/P2_4 from the 12 MHz IRC at 115200 baud
// (DL 4, FDR 5/8), greets and echoes one byte plus one, calls IAP 49/54/50/51/56 through the
// pointer at 0x10400100, then resets the core through the RGU.
// Variants: NO_EZI (receive pin without input buffer), USE_PLL1 (core at 204 MHz from
// PLL1), NO_PLL1_WAIT (switches to PLL1 before it locks), AIRCR_RESET.
#include <stdint.h>

#define REG(a) (*(volatile uint32_t *)(a))
#define BASE_M4_CLK REG(0x4005006C)
#define BASE_USART3_CLK REG(0x400500A8)
#define PLL1_STAT REG(0x40050040)
#define PLL1_CTRL REG(0x40050044)
#define SFSP2_3 REG(0x4008610C)
#define SFSP2_4 REG(0x40086110)
#define RESET_CTRL0 REG(0x40053100)
#define AIRCR REG(0xE000ED0C)
#define U3 0x400C2000
#define U3RBR REG(U3 + 0x00)
#define U3THR REG(U3 + 0x00)
#define U3DLL REG(U3 + 0x00)
#define U3DLM REG(U3 + 0x04)
#define U3FCR REG(U3 + 0x08)
#define U3LCR REG(U3 + 0x0C)
#define U3LSR REG(U3 + 0x14)
#define U3FDR REG(U3 + 0x28)
#define MAILBOX ((volatile uint32_t *)0x10002000)

typedef void (*iap_fn)(uint32_t *, uint32_t *);

static uint32_t iap(uint32_t code, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t *result12)
{
    uint32_t command[6] = {code, p1, p2, p3, p4, 0};
    uint32_t result[5] = {0, 0, 0, 0, 0};
    (*(iap_fn *)0x10400100)(command, result);
    if (result12) {
        result12[0] = result[1];
        result12[1] = result[2];
    }
    return result[0];
}

static void put(char c)
{
    while (!(U3LSR & 0x20))
        ;
    U3THR = (uint8_t)c;
}

static void puts3(const char *s)
{
    while (*s)
        put(*s++);
}

static char get(void)
{
    while (!(U3LSR & 0x01))
        ;
    return (char)U3RBR;
}

static uint32_t buffer[128];

int main(void)
{
    uint32_t cclkKHz = 12000;
#if defined(USE_PLL1) || defined(NO_PLL1_WAIT)
    // Direct mode from the IRC: Fout = Fcco = 17 x 12 MHz = 204 MHz.
    PLL1_CTRL = (1u << 24) | ((17u - 1) << 16) | (1u << 11) | (1u << 7) | (1u << 6);
#ifndef NO_PLL1_WAIT
    while (!(PLL1_STAT & 1))
        ;
#endif
    BASE_M4_CLK = (0x09u << 24) | (1u << 11);
    cclkKHz = 204000;
#endif
    BASE_USART3_CLK = (0x01u << 24) | (1u << 11);
    SFSP2_3 = 2;
#ifdef NO_EZI
    SFSP2_4 = 2;
#else
    SFSP2_4 = 2 | 0x40;
#endif
    U3LCR = 0x83;
    U3DLL = 4;
    U3DLM = 0;
    U3FDR = (8u << 4) | 5u;
    U3LCR = 0x03;
    U3FCR = 0x07;
    puts3("m4\r\n");
    put((char)(get() + 1));

    uint32_t words[2] = {0, 0};
    for (uint32_t i = 0; i < 128; ++i)
        buffer[i] = 0xA5000000u | i;
    MAILBOX[0] = iap(49, 0, 0, 0, 0, 0);
    MAILBOX[1] = iap(54, 0, 0, 0, 0, words);
    MAILBOX[2] = words[0];
    MAILBOX[3] = words[1];
    MAILBOX[4] = iap(50, 0, 0, 0, 0, 0);
    MAILBOX[5] = iap(51, 0x1A000000, (uint32_t)buffer, 512, cclkKHz, 0);
    MAILBOX[6] = iap(56, 0x1A000000, (uint32_t)buffer, 512, 0, 0);
    while (!(U3LSR & 0x40))
        ;
#ifdef AIRCR_RESET
    AIRCR = 0x05FA0004;
#else
    RESET_CTRL0 = 1;  // CORE_RST
#endif
    for (;;)
        ;
}
