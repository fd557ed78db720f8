// SPDX-License-Identifier: GPL-2.0-or-later
// Intel HEX text for test images (the simulated chip's firmware files): data records of 16 bytes with extended linear address
// records where needed, and the end-of-file record.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

inline QByteArray hexRecord(uint8_t type, uint16_t address, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    uint8_t sum = 0;
    for (char c : bytes)
        sum = uint8_t(sum + uint8_t(c));
    bytes.append(char(uint8_t(-sum)));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

inline QByteArray hexText(uint32_t base, const QByteArray &image)
{
    QByteArray text;
    uint32_t upper = ~0u;
    for (int at = 0; at < image.size(); at += 16) {
        const uint32_t address = base + uint32_t(at);
        if ((address >> 16) != upper) {
            upper = address >> 16;
            text += hexRecord(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
        }
        text += hexRecord(0, uint16_t(address & 0xFFFF), image.mid(at, 16));
    }
    return text + hexRecord(1, 0, {});
}

inline bool writeHexFile(const QString &path, uint32_t base, const QByteArray &image)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(hexText(base, image)) > 0;
}
