// SPDX-License-Identifier: GPL-2.0-or-later
// New-boot images for tests, and the reference CRC-32 their last word must hold, worked out
// here independently of image/ and job/. The 28-byte header at 0x1000 is framed by the magic
// word at 0x1000 and 0x1018; between them the platform word, then the length and the three UID
// words that the program check stamps.
#pragma once
#include <QByteArray>
#include <cstdint>

namespace newboot {

constexpr uint32_t kHeaderMagic = 0x51FA1BF0;

inline uint32_t wordAt(const QByteArray &bytes, int offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void putWordAt(QByteArray &bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

// CRC-32 as an STM32 CRC unit computes it: whole little-endian words fed in most significant
// bit first, polynomial 0x04C11DB7, no reflection, no final XOR; bit by bit.
inline uint32_t referenceCrc32(const QByteArray &bytes, uint32_t start = 0xFFFFFFFF)
{
    uint32_t crc = start;
    for (int offset = 0; offset + 4 <= bytes.size(); offset += 4) {
        crc ^= wordAt(bytes, offset);
        for (int bit = 0; bit < 32; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// size bytes of reproducible filler, different for each seed (xorshift).
inline QByteArray fillerBytes(int size, uint32_t seed)
{
    QByteArray bytes(size, 0);
    uint32_t x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// The platform word of an image for a device type in 0x40000000..0x400FFFFF: the type's bits
// 13 and up, and in bits 8 to 12 the ID the image gives the chip.
inline uint32_t platformWordFor(uint32_t deviceType, unsigned imageId)
{
    return (deviceType & ~0x1FFFu) | (imageId & 0x1F) << 8;
}

// An image of size bytes as its builder writes it: the header with platformWord, the fields
// the program check stamps still 0.
inline QByteArray newBootImage(int size, uint32_t platformWord, uint32_t seed = 1)
{
    Q_ASSERT(size >= 0x101C);
    QByteArray image = fillerBytes(size, seed);
    putWordAt(image, 0x1000, kHeaderMagic);
    putWordAt(image, 0x1004, platformWord);
    for (int offset = 0x1008; offset < 0x1018; offset += 4)
        putWordAt(image, offset, 0);
    putWordAt(image, 0x1018, kHeaderMagic);
    return image;
}

// The image as the chip must receive it: padded with 0xFF to whole words, the final length
// (CRC word included) and the chip's UID words in the header, the CRC-32 word appended.
inline QByteArray stampedForNewBoot(QByteArray image, uint32_t uid0, uint32_t uid1, uint32_t uid2)
{
    const int length = (image.size() + 3) / 4 * 4 + 4;
    image.append(QByteArray(length - image.size(), char(0xFF)));
    putWordAt(image, 0x1008, uint32_t(length));
    putWordAt(image, 0x100C, uid0);
    putWordAt(image, 0x1010, uid1);
    putWordAt(image, 0x1014, uid2);
    putWordAt(image, length - 4, referenceCrc32(image.left(length - 4)));
    return image;
}

}  // namespace newboot
