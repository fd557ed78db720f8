// SPDX-License-Identifier: GPL-2.0-or-later
/* What the protocol code (fast_session.c) needs from a loader. Each loader implements these
 * for its chip; the host test implements them over a scripted byte stream and fake flash. */
#ifndef LOADER_PORT_H
#define LOADER_PORT_H
#include <stdint.h>

struct uart_divisor;

/* Blocks until the UART has a byte. */
uint8_t port_read_byte(void);
void port_write_byte(uint8_t byte);

/* 0 when the chip is not served: every command is then refused. */
int port_supported(void);
/* Bytes that the current flash (or flash bank) takes; block offsets are relative to its start. */
uint32_t port_limit(void);
/* Writes length bytes (length <= FAST_MAX_DATA) at offset and compares them. data points at a
 * word-aligned buffer of FAST_BUFFER_BYTES that the port may pad in place. Returns the NXP
 * status code: 0 on success. */
uint32_t port_write_block(uint32_t offset, uint8_t *data, uint32_t length);
void port_read_mark(uint8_t mark[4]);
/* FAST_BANK_A or FAST_BANK_B; 0 when the loader has no banks. */
int port_select_bank(uint8_t command);
/* The UART's clock in Hz and whether it has the fractional divider (FDR): the session works
 * out the divisor for another line speed from them (common/uart_divisor.c). */
uint32_t port_uart_clock_hz(void);
int port_uart_fraction(void);
/* Lets the bytes written so far leave the wire, then sets the divisor latch and the fraction
 * and empties the FIFOs (bytes received at the old speed are noise at the new one). */
void port_uart_set(const struct uart_divisor *divisor);
/* Address of the current flash's (or bank's) first byte with the user flash mapped there, so
 * that a read at the lowest addresses sees flash, not the boot ROM's window;
 * port_flash_view_end puts the map back as it was. */
uintptr_t port_flash_view(void);
void port_flash_view_end(void);
#if FAST_WINDOW
/* 1 when bytes keep arriving in RAM while IAP writes (a DMA channel on the UART): the host may
 * then send the next block before the answer to this one. */
int port_receives_ahead(void);
#endif
/* After the two FAST_ACKs of FAST_END: put the chip back and restart it. Does not return on
 * the chip. */
void port_restart(void);

#endif
