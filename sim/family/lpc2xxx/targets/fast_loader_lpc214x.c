// SPDX-License-Identifier: GPL-2.0-or-later
// A minimal RAM loader for the simulator's own tests: the chip side of the fast download on an
// LPC214x (UART0 at 60 MHz / 16 / 32 = 117187.5 baud, IAP 50/51/56 into on-chip flash).
// It is a test fixture for the simulated chip, not the product's loader.
#include "lpc2xxx_regs.h"

#define FLASH_BYTES 512000u
#define LAST_SECTOR 26u

// Freestanding: the compiler may call memset for zeroed local arrays.
void *memset(void *d, int c, __SIZE_TYPE__ n)
{
    uint8_t *p = d;
    while (n--)
        *p++ = (uint8_t)c;
    return d;
}

static void feed(void)
{
    PLLFEED = 0xAA;
    PLLFEED = 0x55;
}

static uint16_t crc16(const uint8_t *p, uint32_t n)
{
    uint16_t crc = 0xFFFF;
    while (n--) {
        crc ^= *p++;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

static uint8_t block[4100] __attribute__((aligned(4)));

void main(void)
{
    PLLCFG = (5 - 1) | (1 << 5);  // 12 MHz x 5, Fcco 240 MHz
    feed();
    PLLCON = 1;
    feed();
    while (!(PLLSTAT & (1 << 10)))
        ;
    PLLCON = 3;
    feed();
    VPBDIV = 1;
    PINSEL0 = (PINSEL0 & ~0xFu) | 0x5u;
    U0LCR = 0x83;
    U0DLL = 32;
    U0DLM = 0;
    U0LCR = 0x03;
    U0FCR = 0x07;

    for (;;) {
        const uint8_t command = (uint8_t)uart_get();
        if (command == 'M') {
            for (uint32_t i = 0; i < 4; ++i)
                uart_put((char)*(volatile uint8_t *)(0x7FFFFFECu + i));
            uart_put('A');
        } else if (command == 'C') {
            uint32_t offset = 0, length = 0;
            for (int i = 0; i < 4; ++i)
                offset |= (uint32_t)(uint8_t)uart_get() << (8 * i);
            length = (uint8_t)uart_get();
            length |= (uint32_t)(uint8_t)uart_get() << 8;
            if (length < 2 || length > 4098 || offset > FLASH_BYTES || offset + length - 2 > FLASH_BYTES) {
                uart_put('B');
                continue;
            }
            uart_put('A');
            for (uint32_t i = 0; i < length; ++i)
                block[i] = (uint8_t)uart_get();
            const uint32_t n = length - 2;
            if (crc16(block, n) != (uint16_t)(block[n] | (block[n + 1] << 8))) {
                uart_put('C');
                continue;
            }
            uint32_t status = iap(50, 0, LAST_SECTOR, 0, 0, 0);
            if (status == 0)
                status = iap(51, offset, (uint32_t)block, n, 60000, 0);
            if (status == 0) {
                MEMMAP = 1;
                status = iap(56, offset, (uint32_t)block, n, 0, 0);
                MEMMAP = 0;
            }
            uart_put(status == 0 ? 'A' : (char)(0x60 + status));
        } else if (command == 'B') {
            uart_put('A');
            uart_put('A');
            while (!(U0LSR & 0x40))
                ;
            PLLCON = 0;
            feed();
            VPBDIV = 0;
            PINSEL0 = 0;
            MEMMAP = 0;
            return;  // the start code jumps to 0: the boot ROM runs again
        } else {
            uart_put('N');
        }
    }
}
