#include "job/udp_link.h"

#include <QUdpSocket>
#include <vector>

UdpLink::UdpLink(const QString &peerAddress, quint16 port)
    : socket(new QUdpSocket), peerText(peerAddress), peer(peerAddress), port(port)
{
}

UdpLink::~UdpLink() = default;

bool UdpLink::open(QString *why)
{
    // Without address sharing a port that another program holds makes the bind fail, instead
    // of two programs splitting the programmer's answers between them.
    if (socket->bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress))
        return true;
    if (why)
        *why = socket->errorString();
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

// Reads waiting datagrams until one from the peer; datagrams from any other address or port
// are dropped unread, so a stranger on the network can never answer for the chip.
int UdpLink::takeDatagram(char *buffer, int capacity)
{
    if (socket->state() != QAbstractSocket::BoundState)
        return kNothing;
    std::vector<char> datagram;
    while (socket->hasPendingDatagrams()) {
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

void UdpLink::moveToThread(QThread *target) { socket->moveToThread(target); }
