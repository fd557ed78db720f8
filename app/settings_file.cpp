// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/settings_file.h"

#include <QDebug>

std::unique_ptr<QSettings> openSettingsFile()
{
    auto settings = std::make_unique<QSettings>(QStringLiteral("setting.ini"), QSettings::IniFormat);
    settings->setIniCodec("UTF8");
    return settings;
}

int boundedIntSetting(const QSettings &settings, const QString &key, int fallback, int lowest,
                      int highest, const char *shouldHold)
{
    if (!settings.contains(key))
        return fallback;
    bool number = false;
    const int value = settings.value(key).toString().trimmed().toInt(&number);
    if (!number || value < lowest || value > highest) {
        qWarning().noquote() << QStringLiteral("setting.ini: %1 is no %2, using %3")
                                    .arg(key, QLatin1String(shouldHold)).arg(fallback);
        return fallback;
    }
    return value;
}
