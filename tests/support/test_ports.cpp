// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/test_ports.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <unistd.h>

namespace {
constexpr int kFirst = 20000;
constexpr int kCount = 32766 - kFirst;  // p + 1 stays below the ephemeral range

bool udpPortFree(quint16 port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}
}  // namespace

quint16 freeTestUdpPort()
{
    // Two test programs started at once get different ports; one that finds its port taken
    // moves on by a step that keeps p + 1 off the next program's p.
    static int next = int(getpid() % (kCount / 2)) * 2;
    for (int tries = 0; tries < kCount / 2; ++tries) {
        const quint16 port = quint16(kFirst + next);
        next = (next + 2) % kCount;
        if (udpPortFree(port) && udpPortFree(quint16(port + 1)))
            return port;
    }
    qFatal("no free UDP port pair in %d-%d", kFirst, kFirst + kCount);
    return 0;
}
