// SPDX-License-Identifier: GPL-2.0-or-later
/* Writing flash on the LPC2xxx: on-chip flash through the boot ROM's IAP, and the SST39VF
 * parallel NOR flash that the flashless LPC2210/2220 carry on external memory bank 0. */
#include "arm_loader.h"
#define IAP_ENTER(command, result) iap_call(command, result)
#include "../common/iap.h"
#include "lpc2xxx.h"

uint32_t iap_read_part_id(uint32_t *part_id)
{
    uint32_t status = iap(IAP_READ_PART_ID, 0, 0, 0, 0);
    *part_id = iap_results[1];
    return status;
}

uint32_t onchip_write(uint32_t offset, uint8_t *data, uint32_t length, unsigned sectors,
                      uint32_t cclk_khz)
{
    uint32_t size = iap_pad_block(data, length);
    uint32_t status, memory_map;

    status = iap(IAP_PREPARE, 0, sectors - 1u, 0, 0);
    if (status)
        return status;
    status = iap(IAP_COPY_RAM_TO_FLASH, offset, (uint32_t)data, size, cclk_khz);
    if (status)
        return status;
    /* With the boot-loader memory map the first 64 bytes at 0 show the boot block's vectors,
     * so the compare would see those instead of the flash just written. */
    memory_map = MEMMAP;
    MEMMAP = 1;
    status = iap(IAP_COMPARE, offset, (uint32_t)data, size, 0);
    MEMMAP = memory_map;
    return status;
}

/* ---- SST39VF512/010/020/040 on EMC bank 0, 8 bits wide ------------------------------------ */

#define EXT_FLASH ((volatile uint8_t *)EXTERNAL_FLASH_BASE)
#define SST_MAKER 0xBFu
#define SST_DQ6 0x40u
/* Chip erase takes at most 100 ms, a byte at most 20 us. One toggle poll costs some 16 cycles
 * at 60 MHz, so the bounds are about 1 s and 5 ms: only a dead or absent chip reaches them. */
#define ERASE_POLLS 4000000u
#define PROGRAM_POLLS 20000u

/* PINSEL2 on the LPC22xx: keep the debug and trace bits (2, 3); D7:0 with CS0, OE and BLS0
 * (bits 5:4 = 00), WE (bit 8), A0 (bit 23), A1 (bit 24), A19:2 (bits 27:25 = 110). */
#define PINSEL2_KEEP 0x0000000Cu
#define PINSEL2_BUS_8BIT ((1u << 8) | (1u << 23) | (1u << 24) | (6u << 25))
/* BCFG0: IDCY 2, WST1 4 (read 7 cycles = 117 ns), RBLE 0 (byte-wide device: BLS0 is a write
 * strobe), WST2 4, MW 00 (8 bits). The SST39VF needs 70 ns for a read. */
#define BCFG0_SST_8BIT ((2u << 0) | (4u << 5) | (4u << 11))

static uint32_t saved_pinsel2;
static uint32_t saved_bcfg0;

static void sst_unlock(void)
{
    EXT_FLASH[0x5555] = 0xAA;
    EXT_FLASH[0x2AAA] = 0x55;
}

static void sst_command(uint8_t code)
{
    sst_unlock();
    EXT_FLASH[0x5555] = code;
}

/* While the flash works, DQ6 toggles on every read; two equal reads in a row mean done. */
static int sst_wait(volatile uint8_t *address, uint32_t polls)
{
    uint8_t previous = *address;
    while (polls--) {
        uint8_t now = *address;
        if (!((previous ^ now) & SST_DQ6))
            return 1;
        previous = now;
    }
    return 0;
}

static uint32_t sst_size(void)
{
    uint8_t maker, device;
    sst_command(0x90);
    maker = EXT_FLASH[0];
    device = EXT_FLASH[1];
    EXT_FLASH[0] = 0xF0;
    if (maker != SST_MAKER || device < 0xD4u || device > 0xD7u)
        return 0;
    return (64u * 1024u) << (device - 0xD4u);
}

uint32_t external_setup(void)
{
    uint32_t size;
    saved_pinsel2 = PINSEL2_22;
    saved_bcfg0 = BCFG0;
    PINSEL2_22 = (saved_pinsel2 & PINSEL2_KEEP) | PINSEL2_BUS_8BIT;
    BCFG0 = BCFG0_SST_8BIT;

    size = sst_size();
    if (!size)
        return 0;
    sst_command(0x80);
    sst_command(0x10);
    return sst_wait(EXT_FLASH, ERASE_POLLS) ? size : 0;
}

uint32_t external_write(uint32_t offset, const uint8_t *data, uint32_t length)
{
    volatile uint8_t *flash = EXT_FLASH + offset;
    uint32_t i;
    for (i = 0; i < length; i++) {
        if (data[i] == 0xFFu)
            continue; /* already the erased value */
        sst_command(0xA0);
        flash[i] = data[i];
        sst_wait(&flash[i], PROGRAM_POLLS); /* a byte that never finished fails the compare */
    }
    for (i = 0; i < length; i++)
        if (flash[i] != data[i])
            return IAP_COMPARE_ERROR;
    return IAP_CMD_SUCCESS;
}

void external_restore(void)
{
    BCFG0 = saved_bcfg0;
    PINSEL2_22 = saved_pinsel2;
}
