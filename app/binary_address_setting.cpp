// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/binary_address_setting.h"

#include <QDebug>

#include "app/settings_file.h"

RawAddress readBinaryAddress()
{
    const auto settings = openSettingsFile();
    const QString key = QStringLiteral("BINADDRESS");
    RawAddress raw;
    if (!settings->contains(key))
        return raw;
    bool ok = false;
    const qulonglong value = settings->value(key).toString().trimmed().toULongLong(&ok, 0);
    if (!ok || value > 0xFFFFFFFFull) {
        qWarning().noquote() << QStringLiteral("setting.ini: BINADDRESS is not an address (0x2000 or 8192); "
                                               "raw binary files are refused");
        return raw;
    }
    raw.given = true;
    raw.address = uint32_t(value);
    return raw;
}
