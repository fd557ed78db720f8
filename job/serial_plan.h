// SPDX-License-Identifier: GPL-2.0-or-later
// A serial plan: which numbers the chips get, and how and where each is written into the
// job's own copy of the image. Read from a [Serial] section (setting.ini, or the file given to
// corvane-cli --serial-plan) with the keys ADDRESS, FORMAT, WIDTH, PREFIX, FIRST, STEP, LAST,
// SEQUENCE.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "store/record_store.h"

class QSettings;

struct SerialPlan {
    enum Format {
        U32_LE,     // four bytes, least significant first
        U32_BE,     // four bytes, most significant first
        U64_LE,     // eight bytes, least significant first
        ASCII_DEC,  // PREFIX, then WIDTH decimal digits with leading zeros
        ASCII_HEX,  // PREFIX, then WIDTH upper-case hexadecimal digits with leading zeros
        MAC,        // six bytes, most significant first, as a MAC address is written
    };
    uint32_t address = 0;  // where the first byte goes, an absolute flash address
    Format format = U32_LE;
    int width = 0;         // the ASCII forms' digits
    QByteArray prefix;     // the ASCII forms' text before the digits
    qint64 first = 0;
    qint64 step = 1;
    qint64 last = 0;
    QString sequenceName;  // SEQUENCE: the store's sequence; empty: known by FIRST

    int byteCount() const;
    QByteArray bytesFor(qint64 number) const;  // what goes into the flash
    QString textFor(qint64 number) const;      // how the operator and the records show it
    // The store's sequence: plans with the same SEQUENCE (or, without one, the same FIRST)
    // share one, whatever bench uses them.
    SerialSequence sequence() const;
};

// The plan in the settings' current group. False, with a reason naming the key, when a key is
// missing or wrong.
bool readSerialPlan(const QSettings &settings, SerialPlan *plan, QString *why);
// True when the group holds any of the plan's keys (a plan is then meant, right or wrong).
bool serialPlanGiven(const QSettings &settings);
// A key given twice in group of the INI file at path ("" for the keys before any section), or
// empty. QSettings would silently keep one of the two values.
QString repeatedIniKey(const QString &path, const QString &group);
// A plan file of its own: its [Serial] section, or the same keys without a section.
bool readSerialPlanFile(const QString &path, SerialPlan *plan, QString *why);
