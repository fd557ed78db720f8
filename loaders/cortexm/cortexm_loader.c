// SPDX-License-Identifier: GPL-2.0-or-later
/* Cortex-M RAM loaders for the LPC17xx (lpc17xx_port.c) and the LPC11xx/13xx
 * (lpc11xx_port.c): this file is the part they share, Thumb-1 code for both cores.
 *
 * Started by the boot ROM: written with ISP "W 268436224 <padded size>" to 0x10000300 and
 * started with "G 268436224 T" at its first byte (cortexm_start.S). Memory: see
 * cortexm_loader.ld (8 KiB of RAM at 0x10000000; the ROM's ISP variables and stack and IAP's
 * top 32 bytes are left alone).
 *
 * Start-up, in this order:
 *   1. IAP 54 (read part ID, IAP entry 0x1FFF1FF1), before clocks or pins change; the ID is
 *      looked up in the family's part table. An unknown ID leaves the chip as the ROM left it
 *      and every byte is answered FAST_REFUSED on the ROM's own UART settings.
 *   2. The user flash is mapped at 0 (the ROM's ISP leaves its own vectors there, which IAP
 *      Compare would see instead of the block at 0).
 *      The ROM's answer to "G" is let out, then the family sets clocks, UART clock and pins
 *      for the crystal in the parameter block (loader_params, patched by the host). A crystal
 *      it cannot serve: not served (the host refuses such a crystal before the erase).
 *   3. UART: 8N1, divisor and fraction from common/uart_divisor.c for 115200 baud; not served
 *      when no setting comes within 2 %.
 *   4. Fast download protocol (common/fast_session.c) until FAST_END.
 *
 * Per block (offset = flash address, limit = flash size): padded with 0xFF to 512/1024/4096
 * bytes; per copy piece (up to the part's largest copy, 1 or 4 KiB) IAP 50 prepare sectors
 * 0..n-1 and IAP 51 copy with the core clock in kHz; then IAP 56 compare of the whole block.
 * A status s is answered 0x60 + s.
 * Receive (LPC17xx parts with AHB SRAM, FAST_WINDOW): the GPDMA moves every byte UART0 takes
 * into a ring in AHB SRAM (lpc17xx_port.c), also while IAP writes, so FAST_INFO offers the
 * window of named frames; elsewhere the UART is polled.
 * FAST_MARK: 1, 2, 3, 4, then FAST_ACK. FAST_BANK_A/B: FAST_REFUSED.
 * FAST_SPEED: divisor and fraction for the asked speed from the UART's clock (LPC17xx: cclk,
 * 96 MHz with a 12 MHz crystal; LPC11xx/13xx: 48 MHz from the IRC through the system PLL),
 * taken when within 2 %.
 * FAST_END: FAST_ACK twice; once they are on the wire, a system reset (AIRCR SYSRESETREQ), after
 * which the boot ROM starts the new program.
 */
#include "../common/fast_protocol.h"
#include "../common/fast_session.h"
#include "../common/loader_params.h"
#include "../common/loader_port.h"
#include "../common/uart_16550.h"
#include "../common/uart_divisor.h"
#include "cortexm_port.h"

#define REG32(address) (*(volatile uint32_t *)(address))
#define UART(offset) REG32(family_uart_base + (offset))

#define IAP_ENTRY 0x1FFF1FF1u           /* Thumb code in the boot ROM */
#define AIRCR REG32(0xE000ED0Cu)
#define AIRCR_SYSRESETREQ 0x05FA0004u  /* with the write key */
#define FAST_BAUD 115200u

LOADER_PARAMS_DEFINE;

typedef void (*iap_entry)(uint32_t *command, uint32_t *result);
#define IAP_ENTER(command, result) ((iap_entry)IAP_ENTRY)(command, result)
#include "../common/iap.h"

static const struct cortexm_part *part;
static uint32_t cclk_khz;
static int served;
static uint32_t uart_clock_hz;
#if FAST_WINDOW
static int receiving_ahead;
#endif



static int uart_setup(uint32_t pclk_hz)
{
    struct uart_divisor divisor;
    if (!uart_divisor_for(pclk_hz, FAST_BAUD, 1, &divisor))
        return 0;
    UART(UART_IER) = 0;
    uart16550_set(family_uart_base, &divisor, 1);
    uart_clock_hz = pclk_hz;
#if FAST_WINDOW
    receiving_ahead = family_receive_start(part);
#endif
    return 1;
}

uint8_t port_read_byte(void)
{
#if FAST_WINDOW
    if (receiving_ahead)
        return family_receive_byte();
#endif
    return uart16550_read(family_uart_base);
}

#if FAST_WINDOW
int port_receives_ahead(void)
{
    return receiving_ahead;
}
#endif

void port_write_byte(uint8_t byte)
{
    uart16550_write(family_uart_base, byte);
}

uint32_t port_uart_clock_hz(void)
{
    return uart_clock_hz;
}

int port_uart_fraction(void)
{
    return 1;
}

void port_uart_set(const struct uart_divisor *divisor)
{
    uart16550_wait_sent(family_uart_base);
    uart16550_set(family_uart_base, divisor, 1);
#if FAST_WINDOW
    if (receiving_ahead)
        family_receive_start(part);
#endif
}

int port_supported(void)
{
    return served;
}

uint32_t port_limit(void)
{
    return (uint32_t)part->flash_kib * 1024u;
}

uint32_t port_write_block(uint32_t offset, uint8_t *data, uint32_t length)
{
    uint32_t size = iap_pad_block(data, length);
    uint32_t piece = (uint32_t)part->copy_kib * 1024u;
    uint32_t done, status;

    if (piece > size)
        piece = size;
    for (done = 0; done < size; done += piece) {
        status = iap(IAP_PREPARE, 0, part->sectors - 1u, 0, 0);
        if (status)
            return status;
        status = iap(IAP_COPY_RAM_TO_FLASH, offset + done, (uint32_t)(data + done), piece,
                     cclk_khz);
        if (status)
            return status;
    }
    return iap(IAP_COMPARE, offset, (uint32_t)data, size, 0);
}

void port_read_mark(uint8_t mark[4])
{
    unsigned i;
    for (i = 0; i < 4; i++)
        mark[i] = (uint8_t)(i + 1);
}

int port_select_bank(uint8_t command_byte)
{
    (void)command_byte;
    return 0;
}

uintptr_t port_flash_view(void)
{
    return 0;
}

void port_flash_view_end(void)
{
}

void port_restart(void)
{
    uart16550_wait_sent(family_uart_base);
    AIRCR = AIRCR_SYSRESETREQ;
    for (;;)
        ;
}

void loader_main(void)
{
    if (iap(IAP_READ_PART_ID, 0, 0, 0, 0) == IAP_CMD_SUCCESS)
        part = family_find_part(iap_results[1]);
    if (part) {
        uint32_t pclk_hz;
        family_map_flash_at_zero();
        uart16550_wait_sent(family_uart_base);
        pclk_hz = family_clock_setup(loader_params.crystal_khz, &cclk_khz);
        served = pclk_hz != 0 && uart_setup(pclk_hz);
    }
    for (;;)
        fast_serve_command(port_read_byte());
}
