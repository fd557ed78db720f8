// SPDX-License-Identifier: GPL-2.0-or-later
// The network link against peers inside a network namespace of their own, as a network
// programmer on another machine: replies taken as whole datagrams, blocks cut into pieces,
// stale and stranger datagrams, and a whole job while a stranger floods the host's port.
// Without a namespace the test reports itself skipped.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/isp_commands.h"
#include "job/link.h"
#include "tests/support/hex_text.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/sim_chip.h"
#include "tests/support/test_ports.h"

namespace {

// Moves on by one millisecond each time it is read.
class SteppingClock : public JobClock {
public:
    uint32_t ticks() override { return now++; }
    void sleep(int ms) override { now += uint32_t(ms); }
    uint32_t now = 0;
};

// The real clock, noting every pause.
class RecordingClock : public JobClock {
public:
    void sleep(int ms) override
    {
        sleeps << ms;
        JobClock::sleep(ms);
    }
    QVector<int> sleeps;
};

// Datagrams from the programmer's own address, another port, as fast as a small burst every
// millisecond allows, until stopped.
class Flood {
public:
    Flood(int socket, const QString &to, quint16 port) : fd(socket)
    {
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, qPrintable(to), &target.sin_addr);
        thread = std::thread([this] { run(); });
    }
    ~Flood()
    {
        stop = true;
        thread.join();
        ::close(fd);
    }
    long count() const { return sent; }

private:
    void run()
    {
        const QByteArray junk(512, 'J');
        while (!stop) {
            for (int i = 0; i < 50; ++i)
                sent += ::sendto(fd, junk.constData(), size_t(junk.size()), 0,
                                 reinterpret_cast<const sockaddr *>(&target), sizeof target) > 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int fd;
    sockaddr_in target{};
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread thread;
};

}  // namespace

class UdpLinkTest : public QObject {
    Q_OBJECT

    SimChip net;
    bool haveNet = false;
    quint16 port = 0;
    std::unique_ptr<QUdpSocket> peer;

    // The host's UDP link towards the scripted peer, and the peer itself.
    void openUdp(ISP_thread &isp)
    {
        if (!haveNet)
            SKIP_WITHOUT_NAMESPACE("network namespaces are not available here: " + net.error());
        isp.useNet = true;
        isp.netAddress = net.address();
        isp.netPort = port;
        QCOMPARE(isp.openLink(), 0);
        peer.reset(new QUdpSocket);
        bool bound = false;
        QVERIFY(net.runInNamespace([&] { bound = peer->bind(QHostAddress(net.address()), port); }));
        QVERIFY2(bound, qPrintable(peer->errorString()));
    }

    // Sends from the peer (or from) and waits until the host's socket has it.
    void peerSend(ISP_thread &isp, const QByteArray &datagram, QUdpSocket *from = nullptr)
    {
        (from ? from : peer.get())->writeDatagram(datagram, QHostAddress(net.hostAddress()), port);
        isp.channel.link()->waitForInput(200);
    }

    QList<QByteArray> peerReceived(int expected)
    {
        QList<QByteArray> datagrams;
        QElapsedTimer waited;
        waited.start();
        while (datagrams.size() < expected && waited.elapsed() < 2000) {
            while (peer->hasPendingDatagrams()) {
                QByteArray d(int(peer->pendingDatagramSize()), 0);
                peer->readDatagram(d.data(), d.size());
                datagrams << d;
            }
            peer->waitForReadyRead(20);
        }
        return datagrams;
    }

private slots:
    void initTestCase()
    {
        port = freeTestUdpPort();
        haveNet = net.startNetwork();
        if (!haveNet)
            qInfo("no network namespace: %s", qPrintable(net.error()));
    }

    void cleanup() { peer.reset(); }

    // One datagram is the whole reply, whatever it holds, when it comes in time.
    void udpReply_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("more lines than awaited")
            << QByteArray("J\r\n0\r\n196353\r\n") << true << 2 << 127 << 0 << QByteArray("J\r\n0\r\n196353\r\n");
        QTest::newRow("fewer lines than awaited") << QByteArray("K\r\n") << true << 4 << 127 << 0 << QByteArray("K\r\n");
        QTest::newRow("fewer bytes than awaited") << QByteArray("\x4f", 1) << false << 5 << 127 << 0 << QByteArray("\x4f");
        QTest::newRow("empty datagram") << QByteArray() << true << 1 << 127 << 0 << QByteArray();
        QTest::newRow("exactly the capacity overflows")
            << QByteArray("Synchronized\r\n") << true << 1 << 14 << int(ERR_LINK_OVERFLOW)
            << QByteArray("Synchronized\r\n");
        QTest::newRow("longer than the capacity is cut")
            << QByteArray(300, 'a') << true << 1 << 127 << int(ERR_LINK_OVERFLOW) << QByteArray(127, 'a');
    }
    void udpReply()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, lines);
        QFETCH(int, count);
        QFETCH(int, capacity);
        QFETCH(int, result);
        QFETCH(QByteArray, reply);
        ISP_thread isp;
        openUdp(isp);
        peerSend(isp, datagram);
        char buffer[128];
        int received = -1;
        const int r = lines ? isp.receiveLines(buffer, capacity, &received, count, 500)
                            : isp.receiveBytes(buffer, capacity, &received, count, 500);
        QCOMPARE(r, result);
        QCOMPARE(QByteArray(buffer, received), reply);
        QCOMPARE(buffer[received], '\0');
        isp.closeLink();
    }

    void udpSendBlockInPieces()
    {
        ISP_thread isp;
        auto clock = std::make_shared<RecordingClock>();
        isp.channel.setClock(clock);
        QList<int> tracedPieces;
        isp.channel.wireTrace = [&](bool out, const char *, int length) {
            if (out)
                tracedPieces << length;
        };
        openUdp(isp);
        QByteArray block(2500, 0);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 7);
        QCOMPARE(isp.sendBlock(block.constData(), block.size()), 0);
        const QList<QByteArray> got = peerReceived(3);
        QCOMPARE(got.size(), 3);
        QCOMPARE(got[0].size(), 1024);
        QCOMPARE(got[1].size(), 1024);
        QCOMPARE(got[2].size(), 452);
        QCOMPARE(got[0] + got[1] + got[2], block);
        QCOMPARE(clock->sleeps, (QVector<int>{10, 10}));
        QCOMPARE(tracedPieces, (QList<int>{1024, 1024, 452}));
        isp.closeLink();
    }

    // drainInput throws away one waiting datagram of the programmer; datagrams from any other
    // address or port are never taken, not even as the one to throw away.
    void udpStaleAndStrangerDatagrams()
    {
        ISP_thread isp;
        isp.channel.setClock(std::make_shared<SteppingClock>());
        openUdp(isp);
        QUdpSocket strangerOutside;  // another machine on the host's side
        QVERIFY(strangerOutside.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QUdpSocket strangerPort;  // the programmer's address, another port
        QVERIFY(net.runInNamespace([&] { strangerPort.bind(QHostAddress(net.address()), quint16(port + 1)); }));
        strangerOutside.writeDatagram("stranger 1\r\n", QHostAddress::LocalHost, port);
        peerSend(isp, "stale 1\r\n");
        strangerPort.writeDatagram("stranger 2\r\n", QHostAddress(net.hostAddress()), port);
        peerSend(isp, "stale 2\r\n");
        strangerOutside.writeDatagram("stranger 3\r\n", QHostAddress::LocalHost, port);

        QCOMPARE(isp.drainInput(), 0);
        char buffer[128];
        int received = -1;
        QCOMPARE(isp.receiveLines(buffer, 127, &received, 1, 200), 0);
        QCOMPARE(QByteArray(buffer), QByteArray("stale 2\r\n"));
        QCOMPARE(isp.receiveLines(buffer, 127, &received, 1, 100), int(ERR_LINK_TIMEOUT));
        QCOMPARE(received, 0);
        isp.closeLink();
    }

    void ispCommandReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("echo and 0") << QByteArray("U 23130\r\n0\r\n") << true;
        QTest::newRow("echo and another code") << QByteArray("U 23130\r\n19\r\n") << false;
        QTest::newRow("no echo") << QByteArray("0\r\n") << false;
        QTest::newRow("text after the code") << QByteArray("U 23130\r\n0\r\nX") << false;
        QTest::newRow("code without line end") << QByteArray("U 23130\r\n0") << false;
    }
    void ispCommandReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        ISP_thread isp;
        openUdp(isp);
        peerSend(isp, reply);
        QCOMPARE(ispUnlock(isp.channel, 300).ok(), accepted);
        // One datagram per command, exactly the command's bytes.
        QCOMPARE(peerReceived(1), (QList<QByteArray>{"U 23130\r\n"}));
        isp.closeLink();
    }

    // A stranger on the programmer's own address floods the host's port for a whole job. The
    // connected socket never queues the flood, so the job succeeds at about its usual speed
    // (both times are printed; the speed goal is the benchmark's, not this test's).
    void wholeJobUnderFlood()
    {
        if (!haveNet)
            SKIP_WITHOUT_NAMESPACE("network namespaces are not available here: " + net.error());
        QTemporaryDir dir;
        const QString hexPath = dir.filePath("app.hex");
        // Random bytes: a compressible image would go in LZ4 blocks and leave the flood less
        // of the job to hit.
        QByteArray image(6000, 0);
        uint32_t x = 0x9E3779B9u;
        for (int i = 0; i < image.size(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            image[i] = char(x >> 24);
        }
        QVERIFY(writeHexFile(hexPath, 0, image));

        SimChip sim;
        sim.setNetPort(port);
        double seconds[2] = {};
        long flooded = 0;
        for (int flood = 0; flood < 2; ++flood) {
            if (!sim.startNet("lpc2148"))
                SKIP_WITHOUT_NAMESPACE("no network namespace for the simulator: " + sim.error());
            std::unique_ptr<Flood> sender;
            if (flood) {
                int fd = -1;
                QVERIFY(sim.runInNamespace([&] { fd = ::socket(AF_INET, SOCK_DGRAM, 0); }));
                sockaddr_in from{};
                from.sin_family = AF_INET;
                from.sin_port = htons(quint16(port + 1));
                inet_pton(AF_INET, qPrintable(sim.address()), &from.sin_addr);
                QVERIFY(fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) == 0);
                sender.reset(new Flood(fd, sim.hostAddress(), port));
                QTRY_VERIFY_WITH_TIMEOUT(sender->count() >= 50, 10000);  // the flood is on before the job starts
            }
            ISP_thread job;
            QVERIFY(job.setupNetJob(sim.address(), port, hexPath));
            job.syncAttempts = 500;  // a slow first answer must not decide the test (20 ms per probe)
            QSignalSpy finished(&job, &ISP_thread::ProgramFinished);
            QElapsedTimer clock;
            clock.start();
            const long floodedBefore = sender ? sender->count() : 0;
            job.start();
            QVERIFY(job.wait(60000));
            seconds[flood] = double(clock.elapsed()) / 1000;
            if (sender)
                flooded = sender->count() - floodedBefore;
            sender.reset();
            QCOMPARE(job.lastResult, 0);
            QCOMPARE(finished.count(), 1);
            sim.stop();
        }
        // Datagrams went out while the job ran (how many depends on the machine's load).
        QVERIFY2(flooded >= 50, qPrintable(QString::number(flooded)));
        qInfo("job %.2f s alone, %.2f s under a flood of %ld datagrams (%.2f x)", seconds[0], seconds[1],
              flooded, seconds[1] / seconds[0]);
    }
};

QTEST_NAMESPACE_MAIN(UdpLinkTest)
#include "test_udp_link.moc"
