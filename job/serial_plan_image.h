// SPDX-License-Identifier: GPL-2.0-or-later
// The serial plan held against the image alone, before any port is opened: the number must
// lie inside the image and outside the words a checksum covers wherever the image itself says
// where they are (its vector table when it starts at a flash start, the new boot's header and
// CRC word). The check stage repeats this against the detected part.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

struct SerialPlan;

// 0, ERR_SERIAL_OUTSIDE_IMAGE or ERR_SERIAL_IN_CHECKSUM with the addresses in *why.
int checkSerialPlanAgainstImage(const SerialPlan &plan, const QByteArray &image, uint32_t base, QString *why);
