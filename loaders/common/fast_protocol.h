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
 *   'V' FAST_CRC + offset (4, LE)     FAST_OUT_OF_RANGE, or the CRC-32 (4, LE; the common
 *       + length (4, LE)                IEEE one) of the flash (bank) bytes [offset,
 *                                     offset + length), read with the user flash mapped at
 *                                     its own addresses, then FAST_ACK
 *   anything else                     FAST_REFUSED
 */
#ifndef LOADER_FAST_PROTOCOL_H
#define LOADER_FAST_PROTOCOL_H

#define FAST_MARK 0x4Du
#define FAST_BANK_A 0x41u
#define FAST_BANK_B 0x4Fu
#define FAST_BLOCK 0x43u
#define FAST_END 0x42u
#define FAST_SPEED 0x53u
#define FAST_CRC 0x56u

#define FAST_ACK 0x41u
#define FAST_REFUSED 0x4Eu
#define FAST_OUT_OF_RANGE 0x42u
#define FAST_CRC_ERROR 0x43u
#define FAST_STATUS_BASE 0x60u /* answered as 0x60 + NXP IAP status code */

#define FAST_START_BAUD 115200u /* every loader starts at it, and falls back to it */

#define FAST_MAX_DATA 4096u     /* data bytes in one block */
#define FAST_BUFFER_BYTES 4100u /* data + CRC, rounded up to whole words for IAP */

#endif
