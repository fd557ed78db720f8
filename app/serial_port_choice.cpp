// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/serial_port_choice.h"

#include "app/settings_file.h"

QString serialPortForComNumber(int n)
{
    auto settings = openSettingsFile();
    const QString key = QStringLiteral("Ports/COM%1").arg(n);
    const QString override = settings->value(key).toString().trimmed();
    if (!override.isEmpty())
        return override;
    return QStringLiteral("\\\\.\\COM%1").arg(n);
}
