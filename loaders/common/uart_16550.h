// SPDX-License-Identifier: GPL-2.0-or-later
/* The 16550-style UART of the parts our loaders serve (UART0 of the LPC2xxx and LPC17xx, the
 * LPC11xx/13xx UART, USART0/3 of the LPC18xx/43xx), polled, at the base address each loader
 * passes: the same register offsets and bits on all of them. */
#ifndef LOADER_UART_16550_H
#define LOADER_UART_16550_H
#include <stdint.h>

#include "uart_divisor.h"

#define UART_RBR 0x00u
#define UART_THR 0x00u
#define UART_DLL 0x00u
#define UART_DLM 0x04u
#define UART_IER 0x04u
#define UART_FCR 0x08u
#define UART_LCR 0x0Cu
#define UART_LSR 0x14u
#define UART_FDR 0x28u /* not on the LPC21xx/22xx without a fractional divider */
#define LSR_RDR (1u << 0)
#define LSR_THRE (1u << 5)
#define LSR_TEMT (1u << 6)

/* Polled access, static so that each loader's code comes out as when these were its own: the
 * base is a constant there or one variable. */
#define UART16550(offset) (*(volatile uint32_t *)(base + (offset)))
#define UART16550_IDLE_POLLS 200000u /* the ROM's last reply is a few bytes at 38400 baud */

/* Blocks until a byte came. */
static inline uint8_t uart16550_read(uint32_t base)
{
    while (!(UART16550(UART_LSR) & LSR_RDR))
        ;
    return (uint8_t)UART16550(UART_RBR);
}

/* Waits for room in the transmit FIFO. */
static inline void uart16550_write(uint32_t base, uint8_t byte)
{
    while (!(UART16550(UART_LSR) & LSR_THRE))
        ;
    UART16550(UART_THR) = byte;
}

/* Until what was written has left the wire, or some hundred ms (a UART whose clock stopped). */
static inline void uart16550_wait_sent(uint32_t base)
{
    uint32_t polls = UART16550_IDLE_POLLS;
    while (!(UART16550(UART_LSR) & LSR_TEMT) && --polls)
        ;
}

/* 8N1 with the divisor latch set to divisor. */
static inline void uart16550_latch(uint32_t base, uint32_t divisor)
{
    UART16550(UART_LCR) = 0x83; /* 8N1, divisor latch open */
    UART16550(UART_DLL) = divisor & 0xFFu;
    UART16550(UART_DLM) = divisor >> 8;
    UART16550(UART_LCR) = 0x03;
}

/* 8N1 at the divisor (and the fraction where the UART has FDR), FIFOs on and emptied. Called
 * from two places in each loader: one copy of it is smaller than two. */
static __attribute__((noinline, unused)) void uart16550_set(uint32_t base, const struct uart_divisor *divisor, int has_fdr)
{
    uart16550_latch(base, divisor->divisor);
    if (has_fdr)
        UART16550(UART_FDR) = divisor->fdr;
    UART16550(UART_FCR) = 0x07; /* FIFOs on and emptied */
}

#endif
