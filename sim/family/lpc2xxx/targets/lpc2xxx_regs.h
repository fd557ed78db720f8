// SPDX-License-Identifier: GPL-2.0-or-later
// LPC2xxx registers used by the test programs (UM10139 LPC214x, UM10211 LPC23xx).
#pragma once
#include <stdint.h>

// Gives the test programs volatile 32-bit register access, polled UART0 input and output, and a
// wrapper for IAP calls. The UART helpers spin on U0LSR with no timeout, so the UART has to be set
// up first.
#define REG(a) (*(volatile uint32_t *)(a))
#define MAMCR REG(0xE01FC000)
#define MAMTIM REG(0xE01FC004)
#define MEMMAP REG(0xE01FC040)
#define PLLCON REG(0xE01FC080)
#define PLLCFG REG(0xE01FC084)
#define PLLSTAT REG(0xE01FC088)
#define PLLFEED REG(0xE01FC08C)
#define VPBDIV REG(0xE01FC100)
#define CCLKCFG REG(0xE01FC104)
#define CLKSRCSEL REG(0xE01FC10C)
#define SCS REG(0xE01FC1A0)
#define PCLKSEL0 REG(0xE01FC1A8)
#define PINSEL0 REG(0xE002C000)
#define PINSEL2 REG(0xE002C014)
#define U0RBR REG(0xE000C000)
#define U0THR REG(0xE000C000)
// Shares its address with U0RBR and U0THR. Bit 7 of U0LCR (DLAB) must be set to reach the divisor
// and cleared again before data moves.
#define U0DLL REG(0xE000C000)
#define U0DLM REG(0xE000C004)
#define U0FCR REG(0xE000C008)
#define U0LCR REG(0xE000C00C)
#define U0LSR REG(0xE000C014)
#define U0FDR REG(0xE000C028)
#define BCFG0 REG(0xFFE00000)

#define MAILBOX ((volatile uint32_t *)0x40001000)

void iap_call(uint32_t *command, uint32_t *result);

static inline void uart_put(char c)
{
    // Waits for room before the write, not for the byte to leave, so callers poll U0LSR bit 6
    // before they change clocks.
    while (!(U0LSR & 0x20))
        ;
    U0THR = (uint8_t)c;
}

static inline void uart_puts(const char *s)
{
    while (*s)
        uart_put(*s++);
}

static inline char uart_get(void)
{
    while (!(U0LSR & 0x01))
        ;
    return (char)U0RBR;
}

// Returns the status; result word 1 goes to *result1 when given.
static inline uint32_t iap(uint32_t code, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t *result1)
{
    uint32_t command[5] = {code, p1, p2, p3, p4};
    uint32_t result[5] = {0, 0, 0, 0, 0};
    iap_call(command, result);
    if (result1)
        *result1 = result[1];
    return result[0];
}
