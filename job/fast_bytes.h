// SPDX-License-Identifier: GPL-2.0-or-later
// The bytes of our RAM loaders' fast protocol, as the host sends and reads them: the one copy on
// the host side of what loaders/common/fast_protocol.h defines for the loaders.
#ifndef JOB_FAST_BYTES_H
#define JOB_FAST_BYTES_H

namespace fast_bytes {

// Commands.
constexpr char FAST_MARK = 0x4D;
constexpr char FAST_BANK_A = 0x41;
constexpr char FAST_BANK_B = 0x4F;
constexpr char FAST_BLOCK = 0x43;
constexpr char FAST_END = 0x42;
constexpr char FAST_SPEED = 0x53;
constexpr char FAST_INFO = 0x49;
constexpr char FAST_FRAME = 0x46;
constexpr char FAST_SYNC = 0x7E;
constexpr int FAST_SYNC_RUN = 8;  // sync bytes in a row that end the loader's hunt
constexpr char FAST_CRC = 0x56;
constexpr char FAST_FRAME_LZ4 = 0x5A;  // a FAST_FRAME whose data are an LZ4 block

// FAST_INFO's flags byte.
constexpr int FAST_INFO_LZ4 = 0x01;  // the loader decodes FAST_FRAME_LZ4

// The loader reads an LZ4 block into the top of its block buffer, which is its largest frame,
// 4 bytes and a margin of 1/128 of the frame long, and decodes it in place towards the start.
constexpr int lz4BufferBytes(int frameBytes) { return frameBytes + 4 + frameBytes / 128; }

// Answers.
constexpr char FAST_ACK = 0x41;
constexpr char FAST_REFUSED = 0x4E;
constexpr char FAST_OUT_OF_RANGE = 0x42;
constexpr char FAST_CRC_ERROR = 0x43;
constexpr char FAST_SYNCED = 0x59;

}  // namespace fast_bytes

#endif
