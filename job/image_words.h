// SPDX-License-Identifier: GPL-2.0-or-later
// Little-endian 32-bit words inside a firmware image, and the new-boot image header that
// sits at offset 0x1000 of images for chips running the new boot.
#pragma once
#include <QByteArray>
#include <cstdint>

inline uint32_t imageWord(const QByteArray &image, int offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(image.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void setImageWord(QByteArray &image, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = char((value >> (8 * i)) & 0xFF);
}

namespace NewBootHeader {
constexpr uint32_t MAGIC = 0x51FA1BF0;
constexpr int MAGIC_START = 0x1000;
constexpr int PLATFORM_WORD = 0x1004;
constexpr int PROGRAM_LENGTH = 0x1008;
constexpr int UID0 = 0x100C;
constexpr int UID1 = 0x1010;
constexpr int UID2 = 0x1014;
constexpr int MAGIC_END = 0x1018;
constexpr int END = 0x101C;  // an image shorter than this has no header

inline bool present(const QByteArray &image)
{
    return image.size() >= END && imageWord(image, MAGIC_START) == MAGIC
           && imageWord(image, MAGIC_END) == MAGIC;
}
}  // namespace NewBootHeader
