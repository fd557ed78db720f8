// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/net_server.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QHostAddress>

#include "app/settings_file.h"

QString readNetServer()
{
    auto settings = openSettingsFile();
    const QString defaultAddress = QString::fromLatin1(DEFAULT_NET_SERVER);
    if (!settings->contains(QStringLiteral("NETSERVER"))) {
        settings->setValue(QStringLiteral("NETSERVER"), defaultAddress);
        return defaultAddress;
    }
    const QString stored = settings->value(QStringLiteral("NETSERVER")).toString().trimmed();
    QHostAddress address;
    if (!address.setAddress(stored) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        qWarning().noquote() << "setting.ini: NETSERVER is no IPv4 address, using" << defaultAddress;
        return defaultAddress;
    }
    return address.toString();
}
