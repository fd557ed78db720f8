// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/port_names.h"

#include <QRegularExpression>

QString serialDeviceForComNumber(int n)
{
    if (n < 1)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM%1").arg(n);
#else
    // USB serial adapters: the first one plugged in is ttyUSB0, shown to the operator as COM1.
    return QStringLiteral("/dev/ttyUSB%1").arg(n - 1);
#endif
}

QString resolveSerialPortName(const QString &name)
{
#ifdef Q_OS_WIN
    return name;
#else
    static const QRegularExpression comName(QString::fromLatin1(R"(^(?:\\\\\.\\)?COM(\d+)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = comName.match(name);
    if (!m.hasMatch())
        return name;
    const QString device = serialDeviceForComNumber(m.captured(1).toInt());
    return device.isEmpty() ? name : device;
#endif
}
