// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a list of register accesses that the test put into RAM, then resets the chip through
// AIRCR. Each entry: address, value, operation (0: read the register into value, 1: write
// value to it). Thumb-1 only, so the same image runs on every Cortex-M model.
#include <stdint.h>

struct access {
    uint32_t address;
    uint32_t value;
    uint32_t write;
};

#define LIST_COUNT (*(volatile uint32_t *)0x10000800u)
#define LIST ((volatile struct access *)0x10000804u)
#define AIRCR (*(volatile uint32_t *)0xE000ED0Cu)

int main(void)
{
    for (uint32_t i = 0; i < LIST_COUNT; ++i) {
        volatile uint32_t *reg = (volatile uint32_t *)LIST[i].address;
        if (LIST[i].write)
            *reg = LIST[i].value;
        else
            LIST[i].value = *reg;
    }
    AIRCR = 0x05FA0004u;  // SYSRESETREQ
    for (;;) {
    }
}
