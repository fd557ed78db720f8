// SPDX-License-Identifier: GPL-2.0-or-later
// What every Cortex-M test program does once its family file has set up the clock and the
// UART: greet, echo one byte plus one, write one block to flash through IAP and compare it,
// leave the results in the mailbox, then restart the chip.
// The family file defines put(), get(), tx_idle(), restart(), IAP_CALL, MAILBOX, FLASH_ADDR,
// FLASH_SECTOR, FLASH_BANK (LPC18xx/43xx), COPY_BYTES and, where a memory map register puts
// the boot ROM at 0, FLASH_AT_ZERO() before including this. KEEP_BOOT_MAP leaves the map alone.
#pragma once
#include <stdint.h>

#define REG(a) (*(volatile uint32_t *)(a))

typedef void (*iap_fn)(uint32_t *, uint32_t *);

static uint32_t iap(uint32_t code, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t *result1)
{
    uint32_t command[6] = {code, p1, p2, p3, p4, 0};
    uint32_t result[5] = {0, 0, 0, 0, 0};
    ((iap_fn)(IAP_CALL))(command, result);
    if (result1)
        *result1 = result[1];
    return result[0];
}

static void put(char c);
static char get(void);
static void tx_idle(void);
static void restart(void);

static void put_text(const char *s)
{
    while (*s)
        put(*s++);
}

static uint32_t buffer[COPY_BYTES / 4];

static void probe(uint32_t cclk_khz)
{
#if defined(FLASH_AT_ZERO) && !defined(KEEP_BOOT_MAP)
    FLASH_AT_ZERO();  // the ROM's ISP leaves its own vectors at 0: compare against the flash
#endif
    put_text("hi\r\n");
    put((char)(get() + 1));
    for (uint32_t i = 0; i < COPY_BYTES / 4; ++i)
        buffer[i] = 0xA5000000u | i;
    uint32_t id = 0;
#ifndef FLASH_BANK
#define FLASH_BANK 0
#endif
#if FLASH_BANKED && !defined(NO_IAP_INIT)
    MAILBOX[0] = iap(49, 0, 0, 0, 0, 0);
#endif
    MAILBOX[1] = iap(54, 0, 0, 0, 0, &id);
    MAILBOX[2] = id;
    MAILBOX[3] = iap(50, FLASH_SECTOR, FLASH_SECTOR, FLASH_BANK, 0, 0);
    MAILBOX[4] = iap(51, FLASH_ADDR, (uint32_t)buffer, COPY_BYTES, cclk_khz, 0);
    MAILBOX[5] = iap(56, FLASH_ADDR, (uint32_t)buffer, COPY_BYTES, 0, 0);
    MAILBOX[6] = 0x600D600D;
    tx_idle();
    restart();
}
