// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/erase_setting.h"

#include <QDebug>

#include "app/settings_file.h"

bool readEraseUsedOnly()
{
    const auto settings = openSettingsFile();
    const QString key = QStringLiteral("ERASE");
    if (!settings->contains(key))
        return false;
    const QString value = settings->value(key).toString().trimmed().toLower();
    if (value == QLatin1String("used"))
        return true;
    if (value != QLatin1String("all"))
        qWarning().noquote() << QStringLiteral("setting.ini: ERASE is neither all nor used, using all");
    return false;
}
