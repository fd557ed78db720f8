// The job's link operations. The serial side runs over a pty whose master end the test
// writes and closes; the UDP side over a peer the test scripts inside a network namespace;
// deadlines with a clock that returns scripted ticks.
#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtTest>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/link.h"
#include "job/port_names.h"
#include "tests/support/sim_chip.h"

namespace {

QStringList qtWarnings;

void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings << text;
    fprintf(stderr, "%s\n", qPrintable(text));
}

// Returns the scripted ticks one by one, then repeats the last; counts the calls.
class ScriptedClock : public JobClock {
public:
    explicit ScriptedClock(QVector<uint32_t> script) : script(std::move(script)) {}
    uint32_t ticks() override
    {
        const uint32_t t = script.at(qMin(calls, script.size() - 1));
        ++calls;
        return t;
    }
    void sleep(int) override {}
    QVector<uint32_t> script;
    int calls = 0;
};

// Moves on by one millisecond each time it is read, so a receive that runs out of time always
// finds its deadline passed when it decides its result.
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

// The master side of a pseudo-terminal: the far end of the job's serial port.
class PtyPeer {
public:
    PtyPeer()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~PtyPeer() { closeMaster(); }
    void write(const QByteArray &data) { QCOMPARE(::write(master, data.constData(), size_t(data.size())), ssize_t(data.size())); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    int master = -1;
    QString slave;
};

QStringList bootSequence()
{
    return {"DTR 1", "RTS 1", "wait 10", "drain", "wait 10", "DTR 0", "wait 10", "RTS 0"};
}

QStringList releaseSequence()
{
    return {"DTR 1", "RTS 0", "wait 10", "drain", "wait 10", "DTR 0", "wait 10"};
}

const quint16 kTestPort = quint16(30000 + getpid() % 20000);

}  // namespace

class JobLinkTest : public QObject {
    Q_OBJECT

    SimChip net;
    bool haveNet = false;
    std::unique_ptr<QUdpSocket> peer;

    void openSerial(ISP_thread &isp, const PtyPeer &pty, QStringList *trace)
    {
        isp.useNet = false;
        isp.portName = pty.slave;
        isp.baudRate = 38400;
        isp.lineTrace = [trace](const char *event) { *trace << event; };
        QCOMPARE(isp.openLink(), 0);
    }

    // The host's UDP link towards the scripted peer, and the peer itself.
    void openUdp(ISP_thread &isp)
    {
        if (!haveNet)
            QSKIP("network namespaces are not available here");
        isp.useNet = true;
        isp.netAddress = net.address();
        isp.netPort = kTestPort;
        QCOMPARE(isp.openLink(), 0);
        peer.reset(new QUdpSocket);
        bool bound = false;
        QVERIFY(net.runInNamespace([&] { bound = peer->bind(QHostAddress(net.address()), kTestPort); }));
        QVERIFY2(bound, qPrintable(peer->errorString()));
    }

    void peerSend(const QByteArray &datagram, QUdpSocket *from = nullptr)
    {
        (from ? from : peer.get())->writeDatagram(datagram, QHostAddress(net.hostAddress()), kTestPort);
        QThread::msleep(20);  // let the veth pair deliver it before the host looks
    }

    QList<QByteArray> peerReceived()
    {
        QList<QByteArray> datagrams;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 200) {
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
        qInstallMessageHandler(recordWarnings);
        haveNet = net.startNetwork();
        if (!haveNet)
            qInfo("no network namespace: %s", qPrintable(net.error()));
    }

    void cleanup()
    {
        peer.reset();
        QVERIFY2(qtWarnings.isEmpty(), qPrintable(qtWarnings.join('\n')));
    }

    void portNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("device");
        QTest::newRow("windows form") << "\\\\.\\COM3" << "/dev/ttyUSB2";
        QTest::newRow("bare COM") << "COM1" << "/dev/ttyUSB0";
        QTest::newRow("letter case") << "com12" << "/dev/ttyUSB11";
        QTest::newRow("device path") << "/dev/ttyACM0" << "/dev/ttyACM0";
        QTest::newRow("COM0 has no device") << "\\\\.\\COM0" << "\\\\.\\COM0";
        QTest::newRow("not a number") << "\\\\.\\COMx" << "\\\\.\\COMx";
    }
    void portNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, device);
        QCOMPARE(resolveSerialPortName(given), device);
    }

    void serialBootAndReleaseSequences()
    {
        PtyPeer pty;
        QVERIFY(!pty.slave.isEmpty());
        ISP_thread isp;
        QStringList trace;
        openSerial(isp, pty, &trace);
        QCOMPARE(trace, bootSequence());
        trace.clear();
        QCOMPARE(isp.closeLink(), 0);
        QCOMPARE(trace, releaseSequence());
        QVERIFY(!isp.link);
    }

    void serialOpenFailureLeavesLinesAlone()
    {
        ISP_thread isp;
        QStringList trace;
        isp.portName = "/nonexistent/ttyUSB9";
        isp.lineTrace = [&](const char *event) { trace << event; };
        QCOMPARE(isp.openLink(), int(ERR_LINK_OPEN_SERIAL));
        QVERIFY(trace.isEmpty());
        // The closing release sequence only spends its waits on the port that never opened.
        QCOMPARE(isp.closeLink(), 0);
        QCOMPARE(trace, releaseSequence());
        char buffer[8];
        int received = -1;
        QCOMPARE(isp.receiveLines(buffer, 7, &received, 1, 2000), int(ERR_LINK_TIMEOUT));
        QCOMPARE(received, 0);
    }

    void serialReceive_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("stops at the awaited line feed")
            << QByteArray("J\r\n0\r\n196353\r\n") << true << 2 << 127 << 0 << QByteArray("J\r\n0\r\n");
        QTest::newRow("exactly the capacity overflows")
            << QByteArray("Synchronized\r\n") << true << 1 << 14 << int(ERR_LINK_OVERFLOW)
            << QByteArray("Synchronized\r\n");
        QTest::newRow("cut at the capacity")
            << QByteArray("0123456789") << false << 10 << 4 << int(ERR_LINK_OVERFLOW) << QByteArray("0123");
        QTest::newRow("bytes counted")
            << QByteArray("\x4f\x00\x4f\x00\x01", 5) << false << 4 << 127 << 0 << QByteArray("\x4f\x00\x4f\x00", 4);
        QTest::newRow("too few lines times out")
            << QByteArray("K\r\n0\r\n") << true << 4 << 127 << int(ERR_LINK_TIMEOUT) << QByteArray("K\r\n0\r\n");
        QTest::newRow("none awaited reads once")
            << QByteArray("xyz") << true << 0 << 127 << 0 << QByteArray("x");
    }
    void serialReceive()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, lines);
        QFETCH(int, count);
        QFETCH(int, capacity);
        QFETCH(int, result);
        QFETCH(QByteArray, reply);
        PtyPeer pty;
        ISP_thread isp;
        isp.linkClock = std::make_shared<SteppingClock>();
        QStringList trace;
        openSerial(isp, pty, &trace);
        QByteArray traced;
        isp.wireTrace = [&](bool out, const char *data, int length) {
            if (!out)
                traced.append(data, length);
        };
        pty.write(sent);
        QThread::msleep(20);
        char buffer[128];
        memset(buffer, 0x55, sizeof buffer);
        int received = -1;
        const int r = lines ? isp.receiveLines(buffer, capacity, &received, count, 100)
                            : isp.receiveBytes(buffer, capacity, &received, count, 100);
        QCOMPARE(r, result);
        QCOMPARE(QByteArray(buffer, received), reply);
        QCOMPARE(buffer[received], '\0');
        QCOMPARE(traced, reply);
        isp.closeLink();
    }

    // Pulling out the adapter mid-job must end the stage at once, not after every time-out.
    void serialReadErrorEndsReceive()
    {
        PtyPeer pty;
        ISP_thread isp;
        QStringList trace;
        openSerial(isp, pty, &trace);
        pty.write("Synch");
        std::thread unplug([&] {
            QThread::msleep(100);
            pty.closeMaster();
        });
        char buffer[128];
        int received = 0;
        QElapsedTimer clock;
        clock.start();
        const int r = isp.receiveLines(buffer, 127, &received, 1, 5000);
        unplug.join();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(r, int(ERR_LINK_TIMEOUT));
        QCOMPARE(QByteArray(buffer), QByteArray("Synch"));

        clock.restart();
        QCOMPARE(isp.receiveBytes(buffer, 127, &received, 1, 2000), int(ERR_LINK_TIMEOUT));
        QCOMPARE(received, 0);
        QVERIFY(clock.elapsed() < 500);
        QCOMPARE(isp.closeLink(), 0);
    }

    // The deadline is t0 + T on a wrapping 32-bit tick; the receive stops when it is reached,
    // but calls it a time-out only if the tick read afterwards is past it.
    void deadline_data()
    {
        QTest::addColumn<QVector<uint32_t>>("ticks");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("result");
        QTest::newRow("stopped on the deadline tick") << QVector<uint32_t>{1000, 1500, 1500} << 500 << 1 << 0;
        QTest::newRow("past the deadline") << QVector<uint32_t>{1000, 1500, 1501} << 500 << 1 << int(ERR_LINK_TIMEOUT);
        QTest::newRow("polls until the deadline")
            << QVector<uint32_t>{1000, 1200, 1499, 1500, 1500} << 500 << 1 << 0;
        QTest::newRow("across the wrap")
            << QVector<uint32_t>{0xFFFFFF00u, 0xFFFFFFFFu, 0x50, 0x100, 0x101} << 0x200 << 1 << int(ERR_LINK_TIMEOUT);
        QTest::newRow("none awaited returns at once") << QVector<uint32_t>{1000} << 500 << 0 << 0;
    }
    void deadline()
    {
        QFETCH(QVector<uint32_t>, ticks);
        QFETCH(int, timeoutMs);
        QFETCH(int, count);
        QFETCH(int, result);
        ISP_thread isp;
        auto clock = std::make_shared<ScriptedClock>(ticks);
        isp.linkClock = clock;
        isp.useNet = true;
        isp.netAddress = "127.0.0.1";
        isp.netPort = kTestPort;
        QCOMPARE(isp.openLink(), 0);
        char buffer[128];
        int received = -1;
        QCOMPARE(isp.receiveLines(buffer, 127, &received, count, timeoutMs), result);
        QCOMPARE(received, 0);
        QCOMPARE(clock->calls, ticks.size());
        isp.closeLink();
    }

    void udpBindFailure()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, kTestPort));
        ISP_thread isp;
        isp.useNet = true;
        isp.netAddress = "127.0.0.1";
        isp.netPort = kTestPort;
        QCOMPARE(isp.openLink(), int(ERR_LINK_OPEN_NET));
        QCOMPARE(isp.closeLink(), 0);
    }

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
        peerSend(datagram);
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
        isp.linkClock = clock;
        QList<int> tracedPieces;
        isp.wireTrace = [&](bool out, const char *, int length) {
            if (out)
                tracedPieces << length;
        };
        openUdp(isp);
        QByteArray block(2500, 0);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 7);
        QCOMPARE(isp.sendBlock(block.constData(), block.size()), 0);
        const QList<QByteArray> got = peerReceived();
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
        isp.linkClock = std::make_shared<SteppingClock>();
        openUdp(isp);
        QUdpSocket strangerOutside;  // another machine on the host's side
        QVERIFY(strangerOutside.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QUdpSocket strangerPort;  // the programmer's address, another port
        QVERIFY(net.runInNamespace([&] { strangerPort.bind(QHostAddress(net.address()), quint16(kTestPort + 1)); }));
        strangerOutside.writeDatagram("stranger 1\r\n", QHostAddress::LocalHost, kTestPort);
        peerSend("stale 1\r\n");
        peerSend("stranger 2\r\n", &strangerPort);
        peerSend("stale 2\r\n");
        strangerOutside.writeDatagram("stranger 3\r\n", QHostAddress::LocalHost, kTestPort);
        QThread::msleep(20);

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
        peerSend(reply);
        char buffer[128];
        QCOMPARE(isp.sendIspCommand("U 23130\r\n", buffer, sizeof buffer, 300), accepted);
        QCOMPARE(QByteArray(buffer), reply);
        // One datagram per command, exactly the command's bytes.
        QCOMPARE(peerReceived(), (QList<QByteArray>{"U 23130\r\n"}));
        isp.closeLink();
    }
};

QTEST_GUILESS_MAIN(JobLinkTest)
#include "test_job_link.moc"
