// SPDX-License-Identifier: GPL-2.0-or-later
// The network link: datagrams to and from the network programmer, a named peer at
// address:port. The socket is bound to the same port on every local IPv4 address and
// connected to the peer, so the system itself drops datagrams from anyone else; the link
// checks the sender again. It is used on the job's thread without an event loop.
#pragma once
#include <QHostAddress>
#include <memory>

#include "job/link.h"

class QUdpSocket;

class UdpLink : public JobLink {
public:
    // The local port is the peer's port (the network programmer answers to the port it is
    // sent from); a test on loopback, where the peer holds that port, gives another.
    UdpLink(const QString &peerAddress, quint16 port, quint16 localPort = 0);
    ~UdpLink() override;

    LinkShape shape() const override { return kUdpShape; }
    bool open(QString *why) override;
    void close() override;
    void drain() override;
    void write(const char *data, int length) override;
    int read(char *buffer, int capacity) override;
    bool waitForInput(int ms) override;

private:
    int takeDatagram(char *buffer, int capacity);
    bool connectToPeer(QString *why);

    std::unique_ptr<QUdpSocket> socket;
    QString peerText;
    QHostAddress peer;
    quint16 port;
    quint16 localPort;
};
