// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/udp_link.h"

#include <QUdpSocket>
#include <cstring>
#include <vector>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {
// Datagrams read and dropped in one read() at most, so that a stream of them can never hold
// a receive past its deadline: the receive looks at its clock between two reads.
constexpr int kMaxDroppedPerRead = 64;
}

UdpLink::UdpLink(const QString &peerAddress, quint16 port, quint16 localPort)
    : socket(new QUdpSocket), peerText(peerAddress), peer(peerAddress), port(port),
      localPort(localPort ? localPort : port)
{
}

UdpLink::~UdpLink() = default;

bool UdpLink::open(QString *why)
{
    // Without address sharing a port that another program holds makes the bind fail, instead
    // of two programs splitting the programmer's answers between them.
    if (!socket->bind(QHostAddress::AnyIPv4, localPort, QAbstractSocket::DontShareAddress)) {
        if (why)
            *why = socket->errorString();
        return false;
    }
    if (!connectToPeer(why)) {
        socket->close();
        return false;
    }
    return true;
}

// A connected UDP socket takes datagrams only from the peer's address and port: a flood from
// anyone else never reaches its queue, where it would push the programmer's answers out.
// Done on the descriptor: QUdpSocket would leave its bound state for a connected one.
bool UdpLink::connectToPeer(QString *why)
{
    bool isIpv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIpv4);
    if (!isIpv4) {
        if (why)
            *why = QStringLiteral("'%1' is no IPv4 address").arg(peerText);
        return false;
    }
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    const auto fd = socket->socketDescriptor();
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0)
        return true;
    if (why) {
#ifdef Q_OS_WIN
        *why = QStringLiteral("connect failed (%1)").arg(WSAGetLastError());
#else
        *why = QString::fromLocal8Bit(std::strerror(errno));
#endif
    }
    return false;
}

void UdpLink::close() { socket->close(); }

void UdpLink::drain()
{
    socket->flush();
    char discard;
    takeDatagram(&discard, 0);
}

void UdpLink::write(const char *data, int length)
{
    if (socket->state() != QAbstractSocket::BoundState)
        return;
    socket->writeDatagram(data, length, QHostAddress(peerText), port);
}

int UdpLink::read(char *buffer, int capacity)
{
    return takeDatagram(buffer, capacity);
}

bool UdpLink::waitForInput(int ms)
{
    if (ms <= 0 || socket->state() != QAbstractSocket::BoundState)
        return true;
#ifdef Q_OS_WIN
    WSAPOLLFD waiting{SOCKET(socket->socketDescriptor()), POLLRDNORM, 0};
    return WSAPoll(&waiting, 1, ms) != 0;
#else
    pollfd waiting{int(socket->socketDescriptor()), POLLIN, 0};
    return ::poll(&waiting, 1, ms) != 0;  // an error: let the read find out
#endif
}

// Reads waiting datagrams until one from the peer; datagrams from any other address or port
// are dropped unread, so a stranger on the network can never answer for the chip (the
// connected socket should not let them in at all; this is the second guard).
int UdpLink::takeDatagram(char *buffer, int capacity)
{
    if (socket->state() != QAbstractSocket::BoundState)
        return kNothing;
    std::vector<char> datagram;
    for (int dropped = 0; dropped < kMaxDroppedPerRead && socket->hasPendingDatagrams(); ++dropped) {
        const qint64 size = socket->pendingDatagramSize();
        datagram.resize(size_t(qMax<qint64>(size, 1)));
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 n = socket->readDatagram(datagram.data(), qMax<qint64>(size, 0), &from, &fromPort);
        if (n < 0)
            return kNothing;
        if (fromPort != port || !from.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            continue;
        const int kept = int(qMin<qint64>(n, qMax(capacity, 0)));
        std::copy(datagram.begin(), datagram.begin() + kept, buffer);
        return kept;
    }
    return kNothing;
}

