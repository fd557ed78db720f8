// SPDX-License-Identifier: GPL-2.0-or-later
// LPC17xx RAM program on the ROM's clocks and UART0 settings: GPDMA channel 0 takes UART0's
// receive request into a ring of two linked list items of 4 bytes in AHB SRAM at 0x2007C000
// (the items at 0x2007C100), greets "r", waits until 6 bytes came by DMA (watching the
// channel's destination address), echoes each plus one and restarts through the boot ROM.
// Variants: DEST_LOCAL (the ring in the local SRAM, which the GPDMA does not reach),
// LLI_IN_FLASH (the second item read from the flash), NO_FCR_DMA (UART FIFOs not in DMA mode).
#include <stdint.h>

#define REG(a) (*(volatile uint32_t *)(a))
#define PCONP REG(0x400FC0C4)
#define DMAC_CONFIG REG(0x50004030)
#define C0_SRC REG(0x50004100)
#define C0_DEST REG(0x50004104)
#define C0_LLI REG(0x50004108)
#define C0_CONTROL REG(0x5000410C)
#define C0_CONFIG REG(0x50004110)
#define U0 0x4000C000
#define U0THR REG(U0 + 0x00)
#define U0FCR REG(U0 + 0x08)
#define U0LSR REG(U0 + 0x14)

#ifdef DEST_LOCAL
#define RING 0x10001000u
#else
#define RING 0x2007C000u
#endif
#define ITEMS ((volatile uint32_t *)0x2007C100u)
#define CONTROL (4u | (1u << 27))  // 4 bytes, destination incremented

static void put(char c)
{
    while (!(U0LSR & 0x20))
        ;
    U0THR = (uint8_t)c;
}

int main(void)
{
    PCONP |= 1u << 29;
    DMAC_CONFIG = 1;
    // Item 1: the ring's second half, then back to item 0.
    ITEMS[0] = U0;
    ITEMS[1] = RING;
    ITEMS[2] = (uint32_t)&ITEMS[4];
    ITEMS[3] = CONTROL;
    ITEMS[4] = U0;
    ITEMS[5] = RING + 4;
    ITEMS[6] = (uint32_t)&ITEMS[0];
    ITEMS[7] = CONTROL;
    C0_SRC = U0;
    C0_DEST = RING;
#ifdef LLI_IN_FLASH
    C0_LLI = 0x00000100u;
#else
    C0_LLI = (uint32_t)&ITEMS[4];
#endif
    C0_CONTROL = CONTROL;
#ifdef NO_FCR_DMA
    U0FCR = 0x07;
#else
    U0FCR = 0x0F;
#endif
    C0_CONFIG = 1u | (9u << 1) | (2u << 11);
    put('r');
    while (C0_DEST != RING + 6)
        ;
    for (unsigned i = 0; i < 6; ++i)
        put((char)(((volatile uint8_t *)RING)[i] + 1));
    while (!(U0LSR & 0x40))
        ;
    __asm__ volatile("ldr r0, =0x1FFF0000\n ldr r1, [r0]\n mov sp, r1\n ldr r0, [r0, #4]\n bx r0\n" ::: "r0", "r1");
    return 0;
}
