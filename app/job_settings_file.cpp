// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/job_settings_file.h"

#include <QDebug>

#include "app/settings_file.h"
#include "settings/settings_table.h"

JobSettings readJobSettingsFile()
{
    const std::unique_ptr<QSettings> file = openSettingsFile();
    QStringList warnings;
    const JobSettings settings = readJobSettings(*file, &warnings);
    for (const QString &warning : warnings)
        qWarning().noquote() << "setting.ini:" << warning;
    for (const char *key : {"CRYSTAL", "NETSERVER"}) {
        const SettingRow *row = settingRow(QStringLiteral("General"), QLatin1String(key));
        if (row && !file->contains(row->key))
            file->setValue(row->key, row->defaultValue);
    }
    return settings;
}
