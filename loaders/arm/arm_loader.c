// SPDX-License-Identifier: GPL-2.0-or-later
/* ARM RAM loader for the LPC21xx/22xx/23xx/24xx (ARM7TDMI).
 *
 * Started by the boot ROM: written with ISP "W 1073742592 <padded size>" to 0x40000300 and
 * started with "G 1073742592 A". The image begins with the ARM vector table (arm_start.S);
 * its reset entry sets up the stacks and calls loader_main in Thumb state.
 *
 * RAM (the parts with 16 KiB, 0x40000000..0x40003FFF, are the smallest it runs on):
 *   0x40000000..0x400002FF  boot ROM (ISP work area 0x40000120..0x400001FF)
 *   0x40000300..            this image; then .bss, which holds the 8196-byte block buffer
 *   ..0x40003EE0            stacks, top down: SVC 1024 bytes (main loop, and the 128 bytes
 *                           IAP takes), then 64 bytes each for IRQ, FIQ, ABT, UND and SYS
 *   0x40003EE0..0x40003FDF  the ROM's ISP stack on a 16 KiB part, not touched
 *   0x40003FE0..0x40003FFF  IAP work area (top 32 bytes of a 16 KiB part), never touched
 *
 * Start-up, in this order:
 *   1. IAP 54 (read part ID), before clocks or pins change; the ID is looked up in
 *      lpc2xxx_parts.c. An unknown ID leaves the chip as the ROM left it (no clock or pin is
 *      touched, since their layout is not known) and every byte is answered FAST_REFUSED.
 *   2. Clock plan for the crystal in the parameter block (loader_params, patched by the host;
 *      12000 kHz as built) and the part's sub-family (lpc2xxx_clock_plan.c). A crystal that
 *      gives no plan leaves clocks and pins alone and the part is not served; the host makes
 *      the same check before it erases, so this is a second line only.
 *      Then clocks, MAM and UART0 (arm_clock.c): 8N1 within 2 % of 115200 baud.
 *   3. LPC2210/2220: bus pins and bank 0 timing for an 8-bit SST39VF at 0x80000000, JEDEC ID
 *      (0xBF, 0xD4..0xD7 -> 64..512 KiB), chip erase. Another or no ID, or an erase that does
 *      not finish: not served. LPC2460/2470 (no flash at all): not served.
 *   4. Fast download protocol (common/fast_session.c) until FAST_END; FAST_CRC reads the flash
 *      with MEMMAP = 1 (user flash at 0) and puts MEMMAP back.
 *
 * Per block: on-chip flash (offset = flash address, limit = flash size) IAP 50 prepare sectors
 * 0..n-1, IAP 51 copy (512/1024/4096 bytes, padded with 0xFF; cclk as planned, 60000 kHz
 * with a 12 MHz crystal), IAP 56 compare with MEMMAP = 1 (user flash) and MEMMAP restored;
 * a status s is answered 0x60 + s. External flash (limit = its size): byte program with
 * toggle-bit wait, then byte compare; a mismatch is answered 0x6A (compare error).
 * FAST_MARK: 4 bytes from 0x7FFFFFEC (external-flash parts: 1, 2, 3, 4), then FAST_ACK.
 * FAST_BANK_A/B: FAST_REFUSED.
 * FAST_SPEED: UART0 divisor (and fraction where the part has one) for the asked speed from
 *   pclk = cclk, taken when within 2 % (common/fast_session.c).
 * FAST_END: FAST_ACK twice; UART0, PINSEL0, MAM, PLL (disconnected, off, fed), VPBDIV or
 * PCLKSEL0/CCLKCFG/CLKSRCSEL/SCS to reset values, PINSEL2 and BCFG0 to the values found,
 * MEMMAP 0 (boot loader); then a jump to 0, where the boot ROM runs as after a reset.
 */
#include "../common/fast_protocol.h"
#include "../common/fast_session.h"
#include "../common/loader_params.h"
#include "../common/loader_port.h"
#include "../common/uart_16550.h"
#include "arm_loader.h"
#include "lpc2xxx.h"
#include "lpc2xxx_clock_plan.h"
#include "lpc2xxx_parts.h"

LOADER_PARAMS_DEFINE;

static const struct lpc2xxx_part *part;
static struct lpc2xxx_clock_plan clocks;
static int served;
static uint32_t flash_limit;

uint8_t port_read_byte(void)
{
    return uart16550_read(UART0_BASE);
}

void port_write_byte(uint8_t byte)
{
    uart16550_write(UART0_BASE, byte);
}

uint32_t port_uart_clock_hz(void)
{
    return clocks.cclk_khz * 1000u;
}

int port_uart_fraction(void)
{
    return uart_has_fraction(part->kind);
}

void port_uart_set(const struct uart_divisor *divisor)
{
    uart_set_speed(part->kind, divisor);
}

int port_supported(void)
{
    return served;
}

uint32_t port_limit(void)
{
    return flash_limit;
}

uint32_t port_write_block(uint32_t offset, uint8_t *data, uint32_t length)
{
    if (part->kind == LPC22_EXTERNAL)
        return external_write(offset, data, length);
    return onchip_write(offset, data, length, part->sectors, clocks.cclk_khz);
}

void port_read_mark(uint8_t mark[4])
{
    const volatile uint8_t *rom = (const volatile uint8_t *)TEST_MARK_ADDRESS;
    unsigned i;
    for (i = 0; i < 4; i++)
        mark[i] = part->kind == LPC22_EXTERNAL ? (uint8_t)(i + 1) : rom[i];
}

int port_select_bank(uint8_t command)
{
    (void)command;
    return 0;
}

static uint32_t saved_memory_map;

uintptr_t port_flash_view(void)
{
    if (part->kind == LPC22_EXTERNAL)
        return EXTERNAL_FLASH_BASE;
    /* The boot-loader map shows the boot block's vectors over the first 64 bytes. */
    saved_memory_map = MEMMAP;
    MEMMAP = 1;
    return 0;
}

void port_flash_view_end(void)
{
    if (part->kind != LPC22_EXTERNAL)
        MEMMAP = saved_memory_map;
}

void port_restart(void)
{
    clock_and_uart_restore(part->kind);
    if (part->kind == LPC22_EXTERNAL)
        external_restore();
    MEMMAP = 0;
    restart_at_zero();
}

static void identify(void)
{
    uint32_t id;
    if (iap_read_part_id(&id) == 0)
        part = lpc2xxx_find_part(id);
}

void loader_main(void) __attribute__((noreturn));
void loader_main(void)
{
    identify();
    if (part && lpc2xxx_clock_plan(part->kind, loader_params.crystal_khz, &clocks)
        && clock_and_uart_setup(part->kind, &clocks)) {
        if (part->kind == LPC22_EXTERNAL)
            flash_limit = external_setup();
        else
            flash_limit = (uint32_t)part->flash_kib * 1024u;
        served = flash_limit != 0;
    }
    for (;;)
        fast_serve_command(port_read_byte());
}
