// SPDX-License-Identifier: GPL-2.0-or-later
#include "fast_session.h"

#include "crc16.h"
#include "fast_protocol.h"
#include "flash_crc.h"
#include "loader_port.h"
#include "lz4_block.h"
#include "uart_divisor.h"

#if FAST_FRAMES && FAST_LZ4
#define BLOCK_BUFFER_BYTES FAST_LZ4_BUFFER_BYTES
#else
#define BLOCK_BUFFER_BYTES FAST_BUFFER_BYTES
#endif

/* Word-aligned because IAP copy and compare take their RAM address as a word address. */
static uint32_t block_words[BLOCK_BUFFER_BYTES / 4];

#if FAST_FRAMES
static int framed;             /* FAST_INFO seen: unknown bytes start a hunt for the sync run */
static unsigned sync_run;      /* FAST_SYNC bytes in a row, in the command loop */
/* The last blocks written: their answers may be lost. With a window the host may have sent
 * the next block before it heard of a failure, and then sends both again. */
#if FAST_WINDOW
#define REMEMBERED FAST_WINDOW_BLOCKS
#else
#define REMEMBERED 1u
#endif
static uint32_t last_offset[REMEMBERED];
static uint32_t last_length[REMEMBERED]; /* 0: none */
static uint16_t last_crc[REMEMBERED];
#if FAST_WINDOW
static unsigned last_next; /* the slot the next written block takes */
#endif
#endif

void fast_session_reset(void)
{
#if FAST_FRAMES
    unsigned i;
    framed = 0;
    sync_run = 0;
    for (i = 0; i < REMEMBERED; i++)
        last_length[i] = 0;
#endif
}

static uint32_t read_le(unsigned count)
{
    uint32_t value = 0;
    unsigned i;
    for (i = 0; i < count; i++)
        value |= (uint32_t)port_read_byte() << (8 * i);
    return value;
}

static int in_range(uint32_t offset, uint32_t length_field, uint32_t limit, uint32_t max_data)
{
    uint32_t data_length;
    if (length_field < 2 || length_field - 2 > max_data)
        return 0;
    data_length = length_field - 2;
    return offset <= limit && data_length <= limit - offset;
}

int fast_block_in_range(uint32_t offset, uint32_t length_field, uint32_t limit)
{
    return in_range(offset, length_field, limit, FAST_MAX_DATA);
}

int fast_frame_in_range(uint32_t offset, uint32_t length_field, uint32_t limit)
{
    return FAST_FRAMES && in_range(offset, length_field, limit, FAST_FRAME_MAX_DATA);
}

/* The block's data and CRC are in block[0 .. length); the answer to send. */
static uint8_t write_block(uint32_t offset, uint8_t *block, uint32_t length)
{
    uint32_t data_length = length - 2, done, piece, status = 0;
    uint16_t crc = (uint16_t)(block[data_length] | (block[data_length + 1] << 8));

    if (crc16(block, (uint16_t)data_length) != crc)
        return FAST_CRC_ERROR;
    /* IAP copies at most FAST_MAX_DATA at a time; only the last piece can be short, so a
     * port's padding of it stays inside the buffer. */
    for (done = 0; done < data_length && !status; done += piece) {
        piece = data_length - done < FAST_MAX_DATA ? data_length - done : FAST_MAX_DATA;
        status = port_write_block(offset + done, block + done, piece);
    }
    return status ? (uint8_t)(FAST_STATUS_BASE + status) : FAST_ACK;
}

static void serve_block(void)
{
    uint8_t *block = (uint8_t *)block_words;
    uint32_t offset = read_le(4);
    uint32_t length = read_le(2);
    uint32_t i;

    if (!fast_block_in_range(offset, length, port_limit())) {
        port_write_byte(FAST_OUT_OF_RANGE);
        return;
    }
    port_write_byte(FAST_ACK);
    for (i = 0; i < length; i++)
        block[i] = port_read_byte();
    port_write_byte(write_block(offset, block, length));
}

#if FAST_FRAMES
/* Drops bytes until the sync run: after a header that cannot be trusted nothing says where
 * the next command starts. */
static void hunt_sync(void)
{
    unsigned run = 0;
    while (run < FAST_SYNC_RUN)
        run = port_read_byte() == FAST_SYNC ? run + 1u : 0u;
    sync_run = 0;
    port_write_byte(FAST_SYNCED);
}

/* An LZ4 block and its CRC in block[at .. at + length), at the top of the buffer: decoded to
 * the buffer's start, the CRC behind the decoded bytes, as write_block takes them. The new
 * length (decoded + 2), or 0 when the block does not decode to decoded bytes. */
static uint32_t decode_frame(uint8_t *block, uint32_t at, uint32_t length, uint32_t decoded)
{
#if FAST_LZ4
    const uint8_t crc_low = block[at + length - 2], crc_high = block[at + length - 1];
    if (lz4_block_decode(block, at, length - 2, decoded) != (int32_t)decoded)
        return 0;
    block[decoded] = crc_low;
    block[decoded + 1] = crc_high;
    return decoded + 2;
#else
    (void)block, (void)at, (void)length, (void)decoded;
    return 0;
#endif
}

/* FAST_READ: the flash bytes follow FAST_ACK as they are read, the CRC-16 is worked out
 * while each byte leaves the UART. */
static void send_flash(uint32_t offset, uint32_t length)
{
    const uint8_t *flash = (const uint8_t *)(port_flash_view() + offset);
    uint16_t crc = 0xFFFFu;
    uint32_t i;

    port_write_byte(FAST_ACK);
    for (i = 0; i < length; i++) {
        port_write_byte(flash[i]);
        crc = crc16_byte(crc, flash[i]);
    }
    port_flash_view_end();
    port_write_byte((uint8_t)crc);
    port_write_byte((uint8_t)(crc >> 8));
}

/* Whether block[0 .. length) was written at offset already. */
static int written_already(uint32_t offset, const uint8_t *block, uint32_t length)
{
    const uint16_t crc = (uint16_t)(block[length - 2] | (block[length - 1] << 8));
    unsigned i;
    for (i = 0; i < REMEMBERED; i++) {
        if (last_length[i] == length && last_offset[i] == offset && last_crc[i] == crc
            && crc16(block, (uint16_t)(length - 2)) == crc)
            return 1;
    }
    return 0;
}

/* A block at offset is about to be written: what was remembered there no longer holds. */
static void forget_block(uint32_t offset)
{
    unsigned i;
    for (i = 0; i < REMEMBERED; i++)
        if (last_offset[i] == offset)
            last_length[i] = 0;
}

static void remember_block(uint32_t offset, const uint8_t *block, uint32_t length)
{
#if FAST_WINDOW
    const unsigned slot = last_next;
    last_next = (last_next + 1u) % REMEMBERED;
#else
    const unsigned slot = 0;
#endif
    last_offset[slot] = offset;
    last_length[slot] = length;
    last_crc[slot] = crc16(block, (uint16_t)(length - 2));
}

#if FAST_WINDOW
/* The answer to a named frame: the answer, the block's tag, and a check byte. */
static void answer_named(uint8_t answer, uint8_t tag)
{
    port_write_byte(answer);
    port_write_byte(tag);
    port_write_byte((uint8_t)~(answer ^ tag));
}
#define NAMED(command) ((command) == FAST_FRAME_NAMED || (command) == FAST_FRAME_LZ4_NAMED)
#define ANSWER(byte) (named ? answer_named((byte), tag) : port_write_byte(byte))
#else
#define NAMED(command) 0
#define ANSWER(byte) port_write_byte(byte)
#endif

/* FAST_FRAME, or FAST_FRAME_LZ4 with the decoded length in two more header bytes, or FAST_READ
 * (the same header, no data from the host); the named frames with the tag after those. */
static void serve_frame(uint8_t command)
{
    uint8_t *block = (uint8_t *)block_words;
    uint8_t header[12];
    const int named = NAMED(command);
    const int lz4 = command == FAST_FRAME_LZ4 || command == FAST_FRAME_LZ4_NAMED;
    const uint32_t header_bytes = (lz4 ? 9u : 7u) + (named ? 1u : 0u);
    uint32_t offset, length, decoded, at = 0, i;
    uint8_t answer;
#if FAST_WINDOW
    uint8_t tag;
#endif

    header[0] = command;
    for (i = 1; i < header_bytes + 2; i++)
        header[i] = port_read_byte();
    if (crc16(header, (uint16_t)header_bytes)
        != (uint16_t)(header[header_bytes] | (header[header_bytes + 1] << 8))) {
        port_write_byte(FAST_REFUSED);
        hunt_sync();
        return;
    }
#if FAST_WINDOW
    tag = header[header_bytes - 1];
#endif
    offset = header[1] | (header[2] << 8) | (header[3] << 16) | ((uint32_t)header[4] << 24);
    length = header[5] | (header[6] << 8);
    decoded = lz4 ? (uint32_t)(header[7] | (header[8] << 8)) : length - 2;
    if (lz4)
        at = BLOCK_BUFFER_BYTES - length; /* the block at the top of the buffer */
    if (!fast_frame_in_range(offset, decoded + 2, port_limit()) || length < 2u + (uint32_t)lz4
        || length > BLOCK_BUFFER_BYTES) {
        for (i = 0; command != FAST_READ && i < length; i++)
            port_read_byte();
        ANSWER(FAST_OUT_OF_RANGE);
        return;
    }
    if (command == FAST_READ) {
        send_flash(offset, decoded);
        return;
    }
    for (i = 0; i < length; i++)
        block[at + i] = port_read_byte();
    if (lz4) {
        length = decode_frame(block, at, length, decoded);
        if (!length) {
            ANSWER(FAST_CRC_ERROR);
            return;
        }
    }
    if (written_already(offset, block, length)) {
        ANSWER(FAST_ACK); /* the host did not hear the answer */
        return;
    }
    forget_block(offset);
    answer = write_block(offset, block, length);
    if (answer == FAST_ACK)
        remember_block(offset, block, length);
    ANSWER(answer);
}

static void serve_info(void)
{
    port_write_byte((uint8_t)(FAST_FRAME_MAX_DATA / 1024u));
#if FAST_WINDOW
    port_write_byte((FAST_LZ4 ? FAST_INFO_LZ4 : 0u) | (port_receives_ahead() ? FAST_INFO_WINDOW : 0u));
#else
    port_write_byte(FAST_LZ4 ? FAST_INFO_LZ4 : 0u);
#endif
    port_write_byte(FAST_ACK);
    framed = 1;
}

#endif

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

/* An unknown command: in framed mode the bytes after it may be a block's, not commands. */
static void refuse_framed(void)
{
    port_write_byte(FAST_REFUSED);
#if FAST_FRAMES
    if (framed)
        hunt_sync();
#endif
}

void fast_serve_command(uint8_t command)
{
    if (!port_supported()) {
        port_write_byte(FAST_REFUSED);
        return;
    }
#if FAST_FRAMES
    if (command == FAST_SYNC) {
        if (++sync_run == FAST_SYNC_RUN) {
            sync_run = 0;
            port_write_byte(FAST_SYNCED);
        }
        return;
    }
    sync_run = 0;
#endif
    switch (command) {
    case FAST_BLOCK:
        serve_block();
        break;
#if FAST_FRAMES
    case FAST_FRAME:
    case FAST_READ:
#if FAST_LZ4
    case FAST_FRAME_LZ4:
#endif
        serve_frame(command);
        break;
#if FAST_WINDOW
    case FAST_FRAME_NAMED:
#if FAST_LZ4
    case FAST_FRAME_LZ4_NAMED:
#endif
        if (port_receives_ahead())
            serve_frame(command);
        else
            refuse_framed();
        break;
#endif
    case FAST_INFO:
        serve_info();
        break;
#endif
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
        refuse_framed();
        break;
    }
}
