// The network link: datagrams to and from the network programmer, a named peer at
// address:port. The socket is bound to the same port on every local IPv4 address and polled
// on the job's thread without an event loop.
#pragma once
#include <QHostAddress>
#include <memory>

#include "job/link.h"

class QUdpSocket;

class UdpLink : public JobLink {
public:
    UdpLink(const QString &peerAddress, quint16 port);
    ~UdpLink() override;

    LinkShape shape() const override { return kUdpShape; }
    bool open(QString *why) override;
    void close() override;
    void drain() override;
    void write(const char *data, int length) override;
    int read(char *buffer, int capacity) override;
    void moveToThread(QThread *target) override;

private:
    int takeDatagram(char *buffer, int capacity);

    std::unique_ptr<QUdpSocket> socket;
    QString peerText;
    QHostAddress peer;
    quint16 port;
};
