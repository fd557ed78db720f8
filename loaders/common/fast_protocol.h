// SPDX-License-Identifier: GPL-2.0-or-later
/* Bytes of the fast download protocol, as the RAM loaders speak it, from 115200 baud 8N1.
 * Every command is one byte and is answered before the next is read.
 *
 *   host -> chip                      chip -> host
 *   'M' FAST_MARK                     4 test-mark bytes, then FAST_ACK
 *   'A' FAST_BANK_A / 'O' FAST_BANK_B FAST_ACK (Thumb loader) or FAST_REFUSED (ARM loader)
 *   'C' FAST_BLOCK + offset (4, LE)   FAST_OUT_OF_RANGE, or FAST_ACK and then the data:
 *       + length (2, LE) = data + 2     length bytes = data + CRC-16/MODBUS (low byte first)
 *                                     -> FAST_CRC_ERROR, FAST_ACK, or 0x60 + IAP status
 *   'B' FAST_END                      FAST_ACK twice, then the chip restarts
 *   'S' FAST_SPEED + baud (4, LE)     FAST_REFUSED when the UART's clock makes no divisor
 *                                     within 2 % of that speed (both ends stay); else FAST_ACK,
 *                                     and both ends switch. The host then sends FAST_SPEED
 *                                     alone at the new speed, answered FAST_ACK: the link
 *                                     works. Any other byte there (one garbled on the way)
 *                                     sends the loader back to 115200, where it answers
 *                                     FAST_REFUSED.
 *   'I' FAST_INFO                     the largest FAST_FRAME data in KiB, a flags byte
 *                                     (FAST_INFO_LZ4: FAST_FRAME_LZ4 is served), FAST_ACK;
 *                                     the loader is in framed mode from then on
 *   'F' FAST_FRAME + offset (4, LE)   one answer once all its bytes are read: FAST_ACK,
 *       + length (2, LE) = data + 2   FAST_OUT_OF_RANGE (the length bytes are read and dropped,
 *       + CRC-16 of the 7 bytes so    so a refused block never reaches the command loop),
 *         far (2, low byte first)     FAST_CRC_ERROR, or 0x60 + IAP status. The same block
 *       + length bytes (data + its    again after FAST_ACK (its answer lost on the way) is
 *         CRC-16, low byte first)     answered FAST_ACK without a second write. A header whose
 *                                     CRC fails: FAST_REFUSED, then the loader drops every
 *                                     byte until FAST_SYNC_RUN FAST_SYNC bytes in a row.
 *   'Z' FAST_FRAME_LZ4 + offset (4)   as FAST_FRAME, the data an LZ4 block (common/lz4_block.h)
 *       + length (2, LE) = block + 2  whose decoded bytes are written; the CRC-16 after the
 *       + decoded length (2, LE)      block is that of the decoded bytes, so a block that does
 *       + CRC-16 of the 9 bytes so    not decode to them is answered FAST_CRC_ERROR. The block
 *         far (2, low byte first)     is read into the top of the buffer and decoded in place
 *       + length bytes (block + CRC)  towards its start (FAST_LZ4_BUFFER_BYTES below).
 *   '~' FAST_SYNC                     no answer; the FAST_SYNC_RUN-th in a row is answered
 *                                     FAST_SYNCED. The host sends them after a time-out or a
 *                                     refused header: a loader still reading a block takes
 *                                     them as its missing bytes, answers the block, and then
 *                                     counts the rest, so FAST_SYNCED marks a block boundary.
 *   'f' FAST_FRAME_NAMED + offset,    as FAST_FRAME and FAST_FRAME_LZ4, with one byte more in
 *       length, tag, header CRC, data the header (under its CRC): the host's name for the
 *   'z' FAST_FRAME_LZ4_NAMED + offset,  block. Only where FAST_INFO says FAST_INFO_WINDOW. The
 *       length, decoded length, tag,  answer names the block: the answer byte, the tag, and
 *       header CRC, data              the answer byte XOR the tag XOR 0xFF. A header whose
 *                                     CRC fails is answered FAST_REFUSED alone, as above.
 *                                     Such a loader keeps receiving while IAP writes (its UART
 *                                     feeds RAM by DMA), so the host may send the next block
 *                                     before this one's answer: at most FAST_WINDOW_BLOCKS
 *                                     unanswered. It remembers the last FAST_WINDOW_BLOCKS
 *                                     blocks it wrote, and the same block again is answered
 *                                     FAST_ACK without a second write.
 *   'V' FAST_CRC + offset (4, LE)     FAST_OUT_OF_RANGE, or the CRC-32 (4, LE; the common
 *       + length (4, LE)                IEEE one) of the flash (bank) bytes [offset,
 *                                     offset + length), read with the user flash mapped at
 *                                     its own addresses, then FAST_ACK
 *   'R' FAST_READ + offset (4, LE)    framed mode only. FAST_OUT_OF_RANGE when the range passes
 *       + length (2, LE) = data + 2   the flash (bank) end or the data FAST_FRAME_MAX_DATA; else
 *       + CRC-16 of the 7 bytes so    FAST_ACK, the flash bytes [offset, offset + data) as
 *         far (2, low byte first)     FAST_CRC reads them, and their CRC-16 (low byte first).
 *                                     A header whose CRC fails: FAST_REFUSED and the sync hunt,
 *                                     as for FAST_FRAME. The host asks again after a bad CRC.
 *   anything else                     FAST_REFUSED; in framed mode the loader then drops bytes
 *                                     until the sync run as after a bad header (a block whose
 *                                     command byte was lost must not be read as commands)
 */
#ifndef LOADER_FAST_PROTOCOL_H
#define LOADER_FAST_PROTOCOL_H

#define FAST_MARK 0x4Du
#define FAST_BANK_A 0x41u
#define FAST_BANK_B 0x4Fu
#define FAST_BLOCK 0x43u
#define FAST_END 0x42u
#define FAST_SPEED 0x53u
#define FAST_INFO 0x49u
#define FAST_FRAME 0x46u
#define FAST_SYNC 0x7Eu
#define FAST_SYNC_RUN 8u
#define FAST_CRC 0x56u
#define FAST_FRAME_LZ4 0x5Au
#define FAST_READ 0x52u
#define FAST_FRAME_NAMED 0x66u
#define FAST_FRAME_LZ4_NAMED 0x7Au
#define FAST_WINDOW_BLOCKS 2u

#define FAST_INFO_LZ4 0x01u /* FAST_INFO flags */
#define FAST_INFO_WINDOW 0x02u /* FAST_FRAME_NAMED served: receives while the flash writes */

#define FAST_ACK 0x41u
#define FAST_REFUSED 0x4Eu
#define FAST_OUT_OF_RANGE 0x42u
#define FAST_CRC_ERROR 0x43u
#define FAST_SYNCED 0x59u
#define FAST_STATUS_BASE 0x60u /* answered as 0x60 + NXP IAP status code */

#define FAST_START_BAUD 115200u /* every loader starts at it, and falls back to it */

#define FAST_MAX_DATA 4096u /* data bytes in one FAST_BLOCK, and in one IAP copy */
/* Data bytes in one FAST_FRAME: a multiple of FAST_MAX_DATA, as much as the loader's RAM
 * allows (set per loader in loaders/Makefile). FAST_FRAMES 0: a loader whose RAM has no room
 * for the framing code serves FAST_BLOCK only, and refuses FAST_INFO. */
#ifndef FAST_FRAME_MAX_DATA
#define FAST_FRAME_MAX_DATA FAST_MAX_DATA
#endif
#ifndef FAST_FRAMES
#define FAST_FRAMES 1
#endif
/* FAST_LZ4 1: the loader decodes FAST_FRAME_LZ4 (set per loader in loaders/Makefile; a
 * loader without room for the decoder and the margin below refuses it). */
#ifndef FAST_LZ4
#define FAST_LZ4 FAST_FRAMES
#endif
/* FAST_WINDOW 1: the loader serves FAST_FRAME_NAMED where its port receives ahead
 * (port_receives_ahead; set per loader in loaders/Makefile). */
#ifndef FAST_WINDOW
#define FAST_WINDOW 0
#endif
/* data + CRC, rounded up to whole words for IAP */
#define FAST_BUFFER_BYTES (FAST_FRAME_MAX_DATA + 4u)
/* An LZ4 block decoded in place needs room above its decoded bytes: a match never writes at
 * or beyond the next byte still to be read, and the block is stored at the top of a buffer
 * this much larger than FAST_BUFFER_BYTES. Below the block's start there are then at least
 * (decoded - block) + margin bytes, and while decoding the output runs ahead of the input by
 * at most (decoded - block) + 1 + one byte for every 255 literal bytes, so any block shorter
 * than its decoded bytes fits. The host sends one compressed only when it decodes in this
 * buffer. */
#define FAST_LZ4_MARGIN (FAST_FRAME_MAX_DATA / 128u)
#define FAST_LZ4_BUFFER_BYTES (FAST_BUFFER_BYTES + FAST_LZ4_MARGIN)

#endif
