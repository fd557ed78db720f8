// SPDX-License-Identifier: GPL-2.0-or-later
// Images for runs against the simulated chip, and what its flash must hold afterwards,
// worked out here independently of the job's own stages.
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cstdint>

#include "tests/support/new_boot_image.h"

namespace cli_images {

inline QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// Random contents behind an ARM7 reset vector (B to 0x20, past the vector table), as every
// LPC2xxx image starts: the tool refuses an image for another core before the erase.
inline QByteArray arm7Image(int size, quint32 seed)
{
    QByteArray image = randomBytes(size, seed);
    newboot::putWordAt(image, 0, 0xEA000006);
    return image;
}

// What an LPC2xxx boot ROM needs to start user code: the eight vector words add up to 0,
// with the sum's complement in the reserved vector at 0x14 (UM10139, "Criterion for valid
// user code").
inline QByteArray withLpc2xxxVectorChecksum(QByteArray image)
{
    newboot::putWordAt(image, 0x14, 0);
    uint32_t sum = 0;
    for (int offset = 0; offset < 32; offset += 4)
        sum += newboot::wordAt(image, offset);
    newboot::putWordAt(image, 0x14, 0u - sum);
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
