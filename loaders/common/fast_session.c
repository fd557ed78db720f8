// SPDX-License-Identifier: GPL-2.0-or-later
#include "fast_session.h"

#include "crc16.h"
#include "fast_protocol.h"
#include "flash_crc.h"
#include "loader_port.h"
#include "uart_divisor.h"

/* Word-aligned because IAP copy and compare take their RAM address as a word address. */
static uint32_t block_words[FAST_BUFFER_BYTES / 4];

static uint32_t read_le(unsigned count)
{
    uint32_t value = 0;
    unsigned i;
    for (i = 0; i < count; i++)
        value |= (uint32_t)port_read_byte() << (8 * i);
    return value;
}

int fast_block_in_range(uint32_t offset, uint32_t length_field, uint32_t limit)
{
    uint32_t data_length;
    if (length_field < 2 || length_field - 2 > FAST_MAX_DATA)
        return 0;
    data_length = length_field - 2;
    return offset <= limit && data_length <= limit - offset;
}

static void serve_block(void)
{
    uint8_t *block = (uint8_t *)block_words;
    uint32_t offset = read_le(4);
    uint32_t length = read_le(2);
    uint32_t data_length, i, status;
    uint16_t crc;

    if (!fast_block_in_range(offset, length, port_limit())) {
        port_write_byte(FAST_OUT_OF_RANGE);
        return;
    }
    port_write_byte(FAST_ACK);
    for (i = 0; i < length; i++)
        block[i] = port_read_byte();

    data_length = length - 2;
    crc = (uint16_t)(block[data_length] | (block[data_length + 1] << 8));
    if (crc16(block, (uint16_t)data_length) != crc) {
        port_write_byte(FAST_CRC_ERROR);
        return;
    }
    status = data_length ? port_write_block(offset, block, data_length) : 0;
    port_write_byte(status ? (uint8_t)(FAST_STATUS_BASE + status) : FAST_ACK);
}

/* Four bytes, then FAST_ACK: the answer to FAST_MARK and FAST_CRC. */
static void answer_bytes(const uint8_t *bytes)
{
    unsigned i;
    for (i = 0; i < 4; i++)
        port_write_byte(bytes[i]);
    port_write_byte(FAST_ACK);
}

static void serve_mark(void)
{
    uint8_t mark[4];
    port_read_mark(mark);
    answer_bytes(mark);
}

/* Another line speed. The answer leaves at the old speed; the host's confirming FAST_SPEED
 * arrives at the new one. Anything else there means the line does not carry the new speed:
 * back to the start speed, where both ends meet again. */
static void serve_speed(void)
{
    struct uart_divisor divisor;
    uint32_t baud = read_le(4);

    if (!uart_divisor_for(port_uart_clock_hz(), baud, port_uart_fraction(), &divisor)) {
        port_write_byte(FAST_REFUSED);
        return;
    }
    port_write_byte(FAST_ACK);
    port_uart_set(&divisor);
    if (port_read_byte() == FAST_SPEED) {
        port_write_byte(FAST_ACK);
        return;
    }
    uart_divisor_for(port_uart_clock_hz(), FAST_START_BAUD, port_uart_fraction(), &divisor);
    port_uart_set(&divisor);
    port_write_byte(FAST_REFUSED);
}

/* The byte table goes into the block buffer, which is idle between blocks. */
static void serve_crc(void)
{
    uint32_t offset = read_le(4);
    uint32_t length = read_le(4);
    uint32_t limit = port_limit();
    uint32_t crc;

    if (offset > limit || length > limit - offset) {
        port_write_byte(FAST_OUT_OF_RANGE);
        return;
    }
    crc = flash_crc32(port_flash_view() + offset, length, block_words);
    port_flash_view_end();
    answer_bytes((const uint8_t *)&crc); /* little-endian, as every LPC core */
}

void fast_serve_command(uint8_t command)
{
    if (!port_supported()) {
        port_write_byte(FAST_REFUSED);
        return;
    }
    switch (command) {
    case FAST_BLOCK:
        serve_block();
        break;
    case FAST_MARK:
        serve_mark();
        break;
    case FAST_SPEED:
        serve_speed();
        break;
    case FAST_CRC:
        serve_crc();
        break;
    case FAST_BANK_A:
    case FAST_BANK_B:
        port_write_byte(port_select_bank(command) ? FAST_ACK : FAST_REFUSED);
        break;
    case FAST_END:
        port_write_byte(FAST_ACK);
        port_write_byte(FAST_ACK);
        port_restart();
        break;
    default:
        port_write_byte(FAST_REFUSED);
        break;
    }
}
