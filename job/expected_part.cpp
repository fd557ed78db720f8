// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/expected_part.h"

#include <QRegularExpression>

namespace {

QString withoutLpc(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.startsWith(QLatin1String("LPC"), Qt::CaseInsensitive) ? trimmed.mid(3) : trimmed;
}

bool parsePartId(const QString &pattern, uint32_t *id)
{
    if (!pattern.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return false;
    bool ok = false;
    const qulonglong value = pattern.mid(2).toULongLong(&ok, 16);
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    *id = uint32_t(value);
    return true;
}

}  // namespace

QStringList parseExpectedParts(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
}

QString badExpectedPart(const QStringList &patterns)
{
    for (const QString &pattern : patterns) {
        uint32_t id = 0;
        if (pattern.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && !parsePartId(pattern, &id))
            return pattern;
        // A * anywhere but at the end, or with nothing before it, names no family.
        const QString name = withoutLpc(pattern);
        const int star = name.indexOf(QLatin1Char('*'));
        if (name.isEmpty() || (star >= 0 && (star != name.size() - 1 || star == 0)))
            return pattern;
    }
    return QString();
}

bool isExpectedPart(const QStringList &patterns, const QString &name, uint32_t partId)
{
    const QString chip = withoutLpc(name);
    for (const QString &pattern : patterns) {
        uint32_t id = 0;
        if (parsePartId(pattern, &id)) {
            if (partId != 0 && id == partId)
                return true;
            continue;
        }
        const QString wanted = withoutLpc(pattern);
        if (wanted.endsWith(QLatin1Char('*'))) {
            if (chip.startsWith(wanted.chopped(1), Qt::CaseInsensitive))
                return true;
        } else if (chip.compare(wanted, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
