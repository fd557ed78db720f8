// SPDX-License-Identifier: GPL-2.0-or-later
// External SST39VF on EMC bank 0 (LPC2210/2220): software ID, chip erase, byte program with
// toggle-bit waits, sector erase, DQ7 data polling, and a program that cannot set bits.
// BUS16 configures the bank 16 bits wide, which does not suit the x8 flash.
#include "lpc2xxx_regs.h"

#define FLASH ((volatile uint8_t *)0x80000000)

static void unlock(void)
{
    FLASH[0x5555] = 0xAA;
    FLASH[0x2AAA] = 0x55;
}

// Reads until DQ6 stops toggling; returns how many reads that took.
static uint32_t toggle_wait(uint32_t address)
{
    uint32_t reads = 1;
    uint8_t previous = FLASH[address];
    for (;;) {
        const uint8_t now = FLASH[address];
        ++reads;
        if (((now ^ previous) & 0x40) == 0)
            return reads;
        previous = now;
    }
}

static void program(uint32_t address, uint8_t data)
{
    unlock();
    FLASH[0x5555] = 0xA0;
    FLASH[address] = data;
    toggle_wait(address);
}

void main(void)
{
#ifdef BUS16
    BCFG0 = 0x1000348F;
#else
    BCFG0 = 0x0000348F;  // IDCY 15, WST1 4, RBLE, WST2 6, 8-bit
#endif
    unlock();
    FLASH[0x5555] = 0x90;
    MAILBOX[0] = FLASH[0];
    MAILBOX[1] = FLASH[1];
    FLASH[0] = 0xF0;
    MAILBOX[2] = FLASH[0];

    unlock();
    FLASH[0x5555] = 0x80;
    unlock();
    FLASH[0x5555] = 0x10;
    MAILBOX[3] = toggle_wait(0);
    MAILBOX[4] = FLASH[0x10];

    program(0x100, 'S');
    program(0x101, 'S');
    program(0x102, 'T');
    program(0x103, '!');

    unlock();
    FLASH[0x5555] = 0xA0;
    FLASH[0x200] = 0x5A;
    MAILBOX[5] = FLASH[0x200];  // DQ7 = complement of bit 7 while busy
    toggle_wait(0x200);
    MAILBOX[6] = FLASH[0x200];

    program(0x1000, 0x00);
    program(0x1FFF, 0x00);
    program(0x2000, 0x00);
    unlock();
    FLASH[0x5555] = 0x80;
    unlock();
    FLASH[0x1234] = 0x30;  // sector erase of 0x1000..0x1FFF
    toggle_wait(0x1234);
    MAILBOX[7] = FLASH[0x1000] | (FLASH[0x1FFF] << 8) | (FLASH[0x2000] << 16);

    program(0x2000, 0xF0);  // cannot set bits: stays 0x00
    MAILBOX[8] = FLASH[0x2000];
    MEMMAP = 0;
}
