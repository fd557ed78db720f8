// SPDX-License-Identifier: GPL-2.0-or-later
/* NXP in-application programming (IAP), the parts both loaders use. A call takes a table of
 * command words (code, parameters) and fills a table of result words (status, results). */
#ifndef LOADER_IAP_H
#define LOADER_IAP_H
#include <stdint.h>

#define IAP_INIT 49u            /* LPC18xx/43xx only, before any other call */
#define IAP_PREPARE 50u         /* first sector, last sector [, bank] */
#define IAP_COPY_RAM_TO_FLASH 51u /* flash address, RAM address, bytes, cclk kHz */
#define IAP_READ_PART_ID 54u    /* -> part ID [, LPC43xx: flash configuration word] */
#define IAP_COMPARE 56u         /* address 1, address 2, bytes */

#define IAP_CMD_SUCCESS 0u
#define IAP_COMPARE_ERROR 10u

/* One IAP call: code and up to four parameters; returns the status, and the result words that
 * follow it are iap_results[1] onwards until the next call. A loader that calls IAP defines
 * IAP_ENTER(command, result), its jump into its boot ROM's entry, before it includes this
 * header (in the one file that calls IAP), so that the call compiles as if written there. */
#ifdef IAP_ENTER
/* IAP reads its command table and writes its result table in RAM, word aligned. */
static uint32_t iap_command[5];
static uint32_t iap_results[5];

static uint32_t iap(uint32_t code, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4)
{
    iap_command[0] = code;
    iap_command[1] = p1;
    iap_command[2] = p2;
    iap_command[3] = p3;
    iap_command[4] = p4;
    IAP_ENTER(iap_command, iap_results);
    return iap_results[0];
}
#endif

/* Copy RAM to flash takes 512, 1024 or 4096 bytes on every family these loaders serve (the
 * LPC2104..2294 also 8192, the LPC213x/214x/23xx/24xx also 256). A shorter block is written
 * as the next of these sizes, padded with 0xFF, the erased value. */
static inline uint32_t iap_copy_size(uint32_t length)
{
    return length <= 512u ? 512u : length <= 1024u ? 1024u : 4096u;
}

static inline uint32_t iap_pad_block(uint8_t *data, uint32_t length)
{
    uint32_t size = iap_copy_size(length);
    while (length < size)
        data[length++] = 0xFFu;
    return size;
}

#endif
