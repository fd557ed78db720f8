// Images for runs against the simulated chip, and what its flash must hold afterwards,
// worked out here independently of the job's own stages.
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstdint>

namespace cli_images {

inline uint32_t word(const QByteArray &image, int offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(image.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void putWord(QByteArray &image, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = char(value >> (8 * i));
}

inline QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// What an LPC2xxx boot ROM needs to start user code: the eight vector words add up to 0,
// with the sum's complement in the reserved vector at 0x14 (UM10139, "Criterion for valid
// user code").
inline QByteArray withLpc2xxxVectorChecksum(QByteArray image)
{
    putWord(image, 0x14, 0);
    uint32_t sum = 0;
    for (int offset = 0; offset < 32; offset += 4)
        sum += word(image, offset);
    putWord(image, 0x14, 0u - sum);
    return image;
}

constexpr uint32_t kHeaderMagic = 0x51FA1BF0;

// An image for the new boot: its header at 0x1000 carries the platform word (the device
// type's upper bits and the ID the image gives the chip in bits 8..12).
inline QByteArray newBootImage(int size, uint32_t deviceType, int imageId, quint32 seed)
{
    QByteArray image = randomBytes(size, seed);
    putWord(image, 0x1000, kHeaderMagic);
    putWord(image, 0x1004, (deviceType & ~0x1FFFu) | uint32_t(imageId & 0x1F) << 8);
    for (int offset = 0x1008; offset < 0x1018; offset += 4)
        putWord(image, offset, 0);
    putWord(image, 0x1018, kHeaderMagic);
    return image;
}

// CRC-32 as the STM32 CRC unit computes it: word by word, MSB first, polynomial 0x04C11DB7.
inline uint32_t stm32Crc(const QByteArray &bytes, int words)
{
    uint32_t crc = 0xFFFFFFFF;
    for (int i = 0; i < words; ++i) {
        crc ^= word(bytes, i * 4);
        for (int bit = 0; bit < 32; ++bit)
            crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// The image as the new boot must receive it: length and UID stamped into the header and the
// CRC-32 word appended. Only for sizes that are a multiple of 4 (no pad bytes to guess).
inline QByteArray stampedForNewBoot(QByteArray image, uint32_t uid0, uint32_t uid1, uint32_t uid2)
{
    Q_ASSERT(image.size() % 4 == 0);
    const int length = image.size() + 4;
    putWord(image, 0x1008, uint32_t(length));
    putWord(image, 0x100C, uid0);
    putWord(image, 0x1010, uid1);
    putWord(image, 0x1014, uid2);
    image.resize(length);
    putWord(image, length - 4, stm32Crc(image, length / 4 - 1));
    return image;
}

// A device database with the one new-boot device the simulator plays.
inline QByteArray deviceDatabase(uint32_t deviceType, const char *name)
{
    QJsonObject device{{"device_type", QString::number(deviceType, 16).toUpper()},
                       {"device_name", QString::fromUtf8(name)},
                       {"erase_type", 1},
                       {"new_boot", true}};
    return QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}}).toJson();
}

}  // namespace cli_images
