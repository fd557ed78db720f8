// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes of the fast download protocol (binary, one command byte, one answer byte).
#pragma once
#include <cstdint>
#include <string>

namespace lpcsim {

constexpr uint8_t FAST_MARK = 0x4D;          // 'M'
constexpr uint8_t FAST_BANK_A = 0x41;        // 'A'
constexpr uint8_t FAST_BANK_B = 0x4F;        // 'O'
constexpr uint8_t FAST_BLOCK = 0x43;         // 'C'
constexpr uint8_t FAST_END = 0x42;           // 'B'
constexpr uint8_t FAST_SPEED = 0x53;         // 'S' + baud (4, LE); confirmed by 'S' alone
constexpr uint8_t FAST_INFO = 0x49;          // 'I': frame size in KiB, flags, 'A'
constexpr uint8_t FAST_FRAME = 0x46;         // 'F' + offset, length, header CRC, data: one answer
constexpr uint8_t FAST_FRAME_LZ4 = 0x5A;     // 'Z': as 'F', plus the decoded length; data LZ4
constexpr uint8_t FAST_SYNC = 0x7E;          // '~': a run of 8 is answered FAST_SYNCED
constexpr uint8_t FAST_SYNCED = 0x59;        // 'Y'
constexpr uint8_t FAST_FRAME_NAMED = 0x66;    // 'f': as 'F' with a tag; answer, tag, check
constexpr uint8_t FAST_FRAME_LZ4_NAMED = 0x7A;  // 'z': as 'Z' with a tag
constexpr uint8_t FAST_READ = 0x52;          // 'R' + offset, length, header CRC: 'A', data, CRC
constexpr uint8_t FAST_CRC = 0x56;           // 'V' + offset (4, LE) + length (4, LE)
constexpr uint8_t FAST_ACK = 0x41;           // 'A'
constexpr uint8_t FAST_REFUSED = 0x4E;       // 'N'
constexpr uint8_t FAST_OUT_OF_RANGE = 0x42;  // 'B'
constexpr uint8_t FAST_CRC_ERROR = 0x43;     // 'C'
constexpr uint8_t FAST_IAP_FAILED = 0x60;    // + IAP status
constexpr uint32_t kFastMaxData = 4096;

inline std::string fastBlockText(uint32_t offset, uint32_t lengthField)
{
    return "fast block offset=" + std::to_string(offset) + " length=" + std::to_string(lengthField);
}

}  // namespace lpcsim
