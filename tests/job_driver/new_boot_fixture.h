// SPDX-License-Identifier: GPL-2.0-or-later
// A new-boot chip whose stored ID (top five bits of uid0) is 5, and images for it: the
// header at 0x1000 carries the image's ID in bits 8..12 of the platform word.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "tests/support/new_boot_image.h"

constexpr uint32_t NEW_BOOT_DEVICE_TYPE = 0x4000A000;
constexpr uint32_t NEW_BOOT_BANK_A = 0x1A000000;
// uid2 uid1 uid0 as the new boot answers "UID"; uid0 0x2A3B4C5D has the stored ID 5.
const QStringList NEW_BOOT_ARGS = {"--device-type", "4000A000", "--uid", "0123456789ABCDEF2A3B4C5D",
                                   "--flash", "blank", "--require-fast"};

// An image for that chip that gives it the ID imageId.
inline QByteArray imageWithId(int size, unsigned imageId)
{
    return newboot::newBootImage(size, newboot::platformWordFor(NEW_BOOT_DEVICE_TYPE, imageId));
}

// The operator's device database, in the working directory as ./corvane.json.
inline bool writeDeviceDatabase()
{
    QFile file(QStringLiteral("corvane.json"));
    return file.open(QIODevice::WriteOnly)
        && file.write(R"({"devices": [{"device_type": "4000A000", "device_name": "Demo board",
                          "erase_type": 1, "bank_head": "1A000000", "fast_cmd": true}]})") > 0;
}
