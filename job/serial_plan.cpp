// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/serial_plan.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRegularExpression>
#include <QSettings>
#include <cmath>
#include <limits>

namespace {

// Both serialPlanGiven and refuseUnknownKeys walk this table, so a key that readSerialPlan learns
// to read must also be entered here, or every plan using it is refused as unknown. The text of
// that refusal repeats the list by hand.
const char *const kPlanKeys[] = {"ADDRESS", "FORMAT", "WIDTH", "PREFIX", "FIRST", "STEP", "LAST", "SEQUENCE"};

struct FormatName {
    const char *name;
    SerialPlan::Format format;
};
// The names must stay in lower case: readSerialPlan lowers the FORMAT value before it compares, so
// U32LE in the file matches u32le here.
const FormatName kFormats[] = {
    {"u32le", SerialPlan::U32_LE},         {"u32be", SerialPlan::U32_BE},
    {"u64le", SerialPlan::U64_LE},         {"ascii-dec", SerialPlan::ASCII_DEC},
    {"ascii-hex", SerialPlan::ASCII_HEX},  {"mac", SerialPlan::MAC},
};

constexpr qint64 MAX_U32 = 0xFFFFFFFFLL;
// Six bytes, the 48 bits that bytesFor writes for the MAC form.
constexpr qint64 MAX_MAC = 0xFFFFFFFFFFFFLL;

// Decimal, 0x hexadecimal, or (for the MAC form) six hexadecimal pairs split by ':' or '-'.
bool parseNumber(QString text, qint64 *value)
{
    text = text.trimmed();
    static const QRegularExpression mac(QStringLiteral("^([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}$"));
    // The pairs become one hexadecimal number: 00:1A:2B:3C:4D:5E turns into 0x001A2B3C4D5E and
    // takes the branch below. Without the 0x it would be read as decimal and fail.
    if (mac.match(text).hasMatch()) {
        text.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
        text.prepend(QStringLiteral("0x"));
    }
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *value = qint64(text.mid(2).toULongLong(&ok, 16));
    else
        *value = text.toLongLong(&ok, 10);
    // Hexadecimal is read unsigned, so 0x8000000000000000 and above turn negative in the cast and
    // are refused here together with a decimal minus sign. Callers can rely on 0 to 2^63 - 1.
    return ok && *value >= 0;
}

QString keyValue(const QSettings &settings, const char *key)
{
    return settings.value(QLatin1String(key)).toString().trimmed();
}

// An absent key and an empty one both count as missing, so an optional key has to be tested with
// contains() before this is called.
bool readNumberKey(const QSettings &settings, const char *key, qint64 *value, QString *why)
{
    const QString text = keyValue(settings, key);
    if (text.isEmpty()) {
        *why = QStringLiteral("%1 is missing").arg(QLatin1String(key));
        return false;
    }
    if (!parseNumber(text, value)) {
        *why = QStringLiteral("%1 '%2' is no number").arg(QLatin1String(key), text);
        return false;
    }
    return true;
}

// The largest number the form can hold.
qint64 formatLimit(const SerialPlan &plan)
{
    switch (plan.format) {
    case SerialPlan::U32_LE:
    case SerialPlan::U32_BE:
        return MAX_U32;
    case SerialPlan::MAC:
        return MAX_MAC;
    case SerialPlan::ASCII_DEC:
        // WIDTH 6 gives 999999. Nineteen digits could reach 10^19 - 1, more than a qint64 holds,
        // so the type's own maximum is the limit there.
        return plan.width >= 19 ? std::numeric_limits<qint64>::max() : qint64(std::pow(10.0, plan.width)) - 1;
    case SerialPlan::ASCII_HEX:
        // Four bits a digit: WIDTH 4 gives 65535, WIDTH 15 gives 2^60 - 1. At 16 the shift would
        // be by 64 bits, which is undefined for a qint64, hence the separate case.
        return plan.width >= 16 ? std::numeric_limits<qint64>::max() : (qint64(1) << (4 * plan.width)) - 1;
    case SerialPlan::U64_LE:
        break;
    }
    // Eight bytes could hold more, but numbers are carried as qint64 throughout, so u64le ends at
    // 2^63 - 1.
    return std::numeric_limits<qint64>::max();
}

}  // namespace

// The image checks measure the number's place with this before any number is known, while the
// patch replaces as many bytes as bytesFor returns. The two must agree for every form.
int SerialPlan::byteCount() const
{
    switch (format) {
    case U32_LE:
    case U32_BE:
        return 4;
    case U64_LE:
        return 8;
    case MAC:
        return 6;
    case ASCII_DEC:
    case ASCII_HEX:
        break;
    }
    return prefix.size() + width;
}

QByteArray SerialPlan::bytesFor(qint64 number) const
{
    const quint64 value = quint64(number);
    QByteArray bytes;
    switch (format) {
    case U32_LE:
    case U64_LE:
        // Lowest byte first: 0x01020304 as u32le becomes 04 03 02 01.
        for (int i = 0; i < (format == U32_LE ? 4 : 8); ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
        break;
    case U32_BE:
    case MAC:
        for (int i = (format == MAC ? 5 : 3); i >= 0; --i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
        break;
    case ASCII_DEC:
    case ASCII_HEX:
        // Only the digits are put in upper case, the prefix keeps its own: prefix "Sn", WIDTH 6
        // and number 171 give "Sn0000AB" in ascii-hex and "Sn000171" in ascii-dec.
        bytes = prefix + QByteArray::number(value, format == ASCII_DEC ? 10 : 16).toUpper().rightJustified(width, '0');
        break;
    }
    return bytes;
}

QString SerialPlan::textFor(qint64 number) const
{
    switch (format) {
    case ASCII_DEC:
    case ASCII_HEX:
        return QString::fromLatin1(bytesFor(number));
    case MAC:
        return QString::fromLatin1(bytesFor(number).toHex(':')).toUpper();
    default:
        return QString::number(number);
    }
}

SerialSequence SerialPlan::sequence() const
{
    SerialSequence s;
    // Unnamed, a sequence is known by its FIRST alone: LAST and STEP may change and the
    // numbers go on from the highest given out.
    s.named = !sequenceName.isEmpty();
    s.name = s.named ? sequenceName : QStringLiteral("%1..").arg(first);
    s.first = first;
    s.step = step;
    s.last = last;
    return s;
}

bool serialPlanGiven(const QSettings &settings)
{
    for (const char *key : kPlanKeys)
        if (settings.contains(QLatin1String(key)))
            return true;
    return false;
}

namespace {

// A key the plan does not know is most likely a typo of one it does (STEPP=5), which would
// otherwise leave that key at its default without a word.
bool refuseUnknownKeys(const QSettings &settings, QString *why)
{
    // childKeys lists only the current group's own keys, so other sections of the file do not
    // matter. The comparison is case-sensitive: "step" is refused as unknown.
    for (const QString &key : settings.childKeys()) {
        bool known = false;
        for (const char *planKey : kPlanKeys)
            known = known || key == QLatin1String(planKey);
        if (!known) {
            *why = QStringLiteral("unknown key %1 (the plan takes ADDRESS, FORMAT, WIDTH, PREFIX, FIRST, "
                                  "STEP, LAST, SEQUENCE)").arg(key);
            return false;
        }
    }
    return true;
}

}  // namespace

// An unreadable file gives the same empty result as one without repeats.
QString repeatedIniKey(const QString &path, const QString &group)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // QSettings keeps only one value of a key given twice; the text shows both.
    QString section;
    // Not cleared at a section header, so a key repeated across two blocks of the same section is
    // found too.
    QSet<QString> seen;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        // QSettings treats the keys of an INI file's [General] section as keys without a group, so
        // an empty group has to cover both places.
        const bool inGroup = group.isEmpty() ? section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
                                             : section.compare(group, Qt::CaseInsensitive) == 0;
        if (!inGroup)
            continue;
        const QString key = line.left(equals).trimmed();
        if (seen.contains(key))
            return key;
        seen.insert(key);
    }
    return QString();
}

bool readSerialPlan(const QSettings &settings, SerialPlan *plan, QString *why)
{
    if (!refuseUnknownKeys(settings, why))
        return false;
    // Filled apart and copied to *plan only after the last check, so a refused plan leaves the
    // caller's untouched.
    SerialPlan p;
    qint64 address = 0;
    if (!readNumberKey(settings, "ADDRESS", &address, why))
        return false;
    // Read as 64 bits first, so that 0x100000000 is refused here instead of being cut to address
    // 0.
    if (address > MAX_U32) {
        *why = QStringLiteral("ADDRESS 0x%1 lies beyond 32 bits").arg(address, 0, 16);
        return false;
    }
    p.address = uint32_t(address);

    const QString format = keyValue(settings, "FORMAT").toLower();
    bool known = false;
    for (const FormatName &f : kFormats) {
        if (format == QLatin1String(f.name)) {
            p.format = f.format;
            known = true;
        }
    }
    if (!known) {
        *why = QStringLiteral("FORMAT '%1' is none of u32le, u32be, u64le, ascii-dec, ascii-hex, mac").arg(format);
        return false;
    }
    const bool ascii = p.format == SerialPlan::ASCII_DEC || p.format == SerialPlan::ASCII_HEX;
    if (ascii) {
        qint64 width = 0;
        const int widest = p.format == SerialPlan::ASCII_DEC ? 19 : 16;
        if (!readNumberKey(settings, "WIDTH", &width, why))
            return false;
        if (width < 1 || width > widest) {
            *why = QStringLiteral("WIDTH takes 1 to %1 digits for %2").arg(widest).arg(format);
            return false;
        }
        p.width = int(width);
        // Read without keyValue, which would trim spaces that belong to the prefix.
        p.prefix = settings.value(QStringLiteral("PREFIX")).toString().toUtf8();
    } else if (settings.contains(QStringLiteral("PREFIX")) || settings.contains(QStringLiteral("WIDTH"))) {
        *why = QStringLiteral("PREFIX and WIDTH belong to the ascii-dec and ascii-hex forms only");
        return false;
    }

    p.sequenceName = keyValue(settings, "SEQUENCE");
    // A name of letters, digits and . _ -, beginning with a letter: never one an unnamed
    // sequence has ("1000..").
    static const QRegularExpression sequenceName(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]{0,63}$"));
    // Tested by contains(), so an empty SEQUENCE= is refused instead of quietly falling back to
    // the sequence known by FIRST.
    if (settings.contains(QStringLiteral("SEQUENCE")) && !sequenceName.match(p.sequenceName).hasMatch()) {
        *why = QStringLiteral("SEQUENCE takes a name of up to 64 letters, digits, '.', '_' and '-', "
                              "beginning with a letter");
        return false;
    }
    if (!readNumberKey(settings, "FIRST", &p.first, why) || !readNumberKey(settings, "LAST", &p.last, why))
        return false;
    // STEP may be left out and stays 1. A given 0 passes readNumberKey and is caught below.
    if (settings.contains(QStringLiteral("STEP")) && !readNumberKey(settings, "STEP", &p.step, why))
        return false;
    if (p.step < 1) {
        *why = QStringLiteral("STEP must be 1 or more");
        return false;
    }
    if (p.first > p.last) {
        *why = QStringLiteral("FIRST lies above LAST");
        return false;
    }
    const qint64 limit = formatLimit(p);
    if (p.last > limit) {
        *why = QStringLiteral("LAST %1 does not fit the form %2 (at most %3)").arg(p.last).arg(format).arg(limit);
        return false;
    }
    // The store counts one step beyond the last number.
    if (p.last > std::numeric_limits<qint64>::max() - p.step) {
        *why = QStringLiteral("LAST plus STEP must stay below 2^63");
        return false;
    }
    *plan = p;
    return true;
}

bool readSerialPlanFile(const QString &path, SerialPlan *plan, QString *why)
{
    // QSettings opens a path that does not exist as an empty set of keys, which would be reported
    // as a missing ADDRESS.
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("serial plan '%1' is not a readable file").arg(path);
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    // Has to come before the first value is read, so that a PREFIX beyond ASCII is decoded as
    // UTF-8.
    settings.setIniCodec("UTF8");
    settings.beginGroup(QStringLiteral("Serial"));
    // A [Serial] section with none of the plan's keys counts as absent, and the keys outside any
    // section are read instead. The repeat check below must look in the same place as
    // readSerialPlan.
    const bool inSection = serialPlanGiven(settings);
    if (!inSection)
        settings.endGroup();
    QString problem;
    const QString repeated = repeatedIniKey(path, inSection ? QStringLiteral("Serial") : QString());
    if (!repeated.isEmpty()) {
        *why = QStringLiteral("serial plan '%1': key %2 is given twice").arg(path, repeated);
        return false;
    }
    if (!readSerialPlan(settings, plan, &problem)) {
        *why = QStringLiteral("serial plan '%1': %2").arg(path, problem);
        return false;
    }
    return true;
}
