// SPDX-License-Identifier: GPL-2.0-or-later
/* Decoding of one LZ4 block (the raw block format: sequences of a token, literals, a 16-bit
 * back offset and a match length; no frame, no checksum), for a loader that has one buffer.
 *
 * The block lies in buffer[in_at .. in_at + in_length); its decoded bytes go to buffer[0 ..),
 * at most out_capacity of them. The input may lie inside the output's room (decoding in place,
 * the block loaded at the end of the buffer): no byte is ever written at or beyond the next
 * input byte still to be read, nor at or beyond out_capacity, and nothing is read outside the
 * block or before buffer[0]. A block that would break any of these, or that is malformed,
 * fails. A caller with separate input and output puts the input after the output's room. */
#ifndef LOADER_LZ4_BLOCK_H
#define LOADER_LZ4_BLOCK_H
#include <stdint.h>

/* The number of decoded bytes, or -1 when the block fails. */
int32_t lz4_block_decode(uint8_t *buffer, uint32_t in_at, uint32_t in_length, uint32_t out_capacity);

#endif
