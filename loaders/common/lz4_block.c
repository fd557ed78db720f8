// SPDX-License-Identifier: GPL-2.0-or-later
#include "lz4_block.h"

#define MIN_MATCH 4u

/* A length nibble of 15 continues in the following bytes, each added, until one below 255.
 * Returns 0 when the input ends first or the length passes limit (which also keeps the sum
 * from wrapping). */
static int extend_length(const uint8_t *buffer, uint32_t *at, uint32_t end, uint32_t *length, uint32_t limit)
{
    uint8_t byte;
    do {
        if (*at >= end)
            return 0;
        byte = buffer[(*at)++];
        *length += byte;
        if (*length > limit)
            return 0;
    } while (byte == 255u);
    return 1;
}

int32_t lz4_block_decode(uint8_t *buffer, uint32_t in_at, uint32_t in_length, uint32_t out_capacity)
{
    uint32_t in = in_at;
    const uint32_t in_end = in_at + in_length;
    uint32_t out = 0;

    if (in_length == 0 || in_end < in_at || out_capacity > 0x7FFFFFFFu)
        return -1;
    for (;;) {
        const uint8_t token = buffer[in++];
        uint32_t length = token >> 4;
        uint32_t offset, room, i;

        /* Literals: copied forward, so an output below the input (in place) reads each byte
         * before it is overwritten. */
        if (length == 15u && !extend_length(buffer, &in, in_end, &length, in_length))
            return -1;
        if (length > in_end - in || length > out_capacity - out)
            return -1;
        for (i = 0; i < length; i++)
            buffer[out + i] = buffer[in + i];
        in += length;
        out += length;
        if (in == in_end)
            return (int32_t)out; /* the last sequence has literals only */

        /* The match: an offset back into what is decoded, then its length. */
        if (in_end - in < 2u)
            return -1;
        offset = buffer[in] | ((uint32_t)buffer[in + 1] << 8);
        in += 2;
        if (offset == 0 || offset > out)
            return -1;
        length = token & 15u;
        if (length == 15u && !extend_length(buffer, &in, in_end, &length, out_capacity))
            return -1;
        length += MIN_MATCH;
        /* Room for the match: up to the capacity, and below the next unread input byte (the
         * input never lies below the output: literals move both alike, a match stays under it). */
        room = out_capacity - out;
        if (in - out < room)
            room = in - out;
        if (length > room)
            return -1;
        /* Byte by byte, so a match that overlaps its own output repeats it. */
        for (i = 0; i < length; i++)
            buffer[out + i] = buffer[out - offset + i];
        out += length;
        if (in == in_end)
            return -1; /* a block ends with literals */
    }
}
