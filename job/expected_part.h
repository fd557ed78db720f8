// SPDX-License-Identifier: GPL-2.0-or-later
// EXPECT_PART / --expect-part: whether the detected chip is one the bench may program. Each
// pattern is a part name as the catalogue writes it, with or without "LPC" (LPC1769, 1769), a
// part ID (0x26113F37), or a name with a trailing * for a family (LPC176*); letter case does
// not matter.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// The patterns from one setting or option value: separated by commas or blanks.
QStringList parseExpectedParts(const QString &text);
// A pattern that can never match anything ("0xZZ", "*"); empty when all are well formed.
QString badExpectedPart(const QStringList &patterns);
// name: the catalogue's part name (without "LPC"), or the new boot's device name; partId: 0
// when the chip has none (the new boot).
bool isExpectedPart(const QStringList &patterns, const QString &name, uint32_t partId);
