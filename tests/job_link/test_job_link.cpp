// SPDX-License-Identifier: GPL-2.0-or-later
// The job's link operations. The serial side runs over a pty whose master end the test
// writes and closes; the UDP side on loopback (the peers in a network namespace of their own
// are test_udp_link's); deadlines with a clock that returns scripted ticks.
#include <QElapsedTimer>
#include <QUdpSocket>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/link.h"
#include "job/port_names.h"
#include "job/serial_link.h"
#include "job/serial_low_latency.h"
#include "job/udp_link.h"
#include "tests/support/recording_link.h"
#include "tests/support/test_ports.h"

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

// The master side of a pseudo-terminal: the far end of the job's serial port.
class PtyPeer {
public:
    PtyPeer()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            slave = QString::fromLocal8Bit(ptsname(master));
            watch = ::open(ptsname(master), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        }
    }
    ~PtyPeer()
    {
        closeMaster();
        if (watch >= 0)
            ::close(watch);
    }
    void write(const QByteArray &data) { QCOMPARE(::write(master, data.constData(), size_t(data.size())), ssize_t(data.size())); }
    // Waits until what the master wrote can be read at the slave (the kernel passes it on a
    // moment later). It looks through a descriptor opened before the job's port, which takes
    // the device for itself, and reads nothing.
    bool slaveHasInput(int timeoutMs) const
    {
        pollfd p{watch, POLLIN, 0};
        return watch >= 0 && ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
    }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    int master = -1;
    int watch = -1;
    QString slave;
};

// The line levels, order and waits a board needs whose DTR drives the chip's reset and RTS its
// boot-select input. Boot: reset with boot-select held, reset let go while boot-select is
// still held, then boot-select freed. Release: reset with boot-select free, then let go.
const QStringList kBootSequence = {"DTR 1", "RTS 1", "wait 10", "drain", "wait 10",
                                   "DTR 0", "wait 10", "RTS 0"};
const QStringList kReleaseSequence = {"DTR 1", "RTS 0", "wait 10", "drain", "wait 10",
                                      "DTR 0", "wait 10"};

// What the job traces for one reset sequence, taken on a recording link.
QStringList tracedSequence(bool leaveBoot)
{
    ISP_thread isp;
    auto record = std::make_shared<LineRecord>();
    isp.channel.attach(std::make_unique<RecordingLink>(record));
    isp.channel.setClock(std::make_shared<RecordingClock>(record));
    QStringList trace;
    isp.channel.lineTrace = [&](const char *event) { trace << event; };
    isp.resetTarget(leaveBoot);
    return trace;
}

// A driver's settings with a value of its own in every field, so a write that loses or
// mixes up any field shows.
SerialLowLatency::Settings distinctSettings(int flags)
{
    SerialLowLatency::Settings s{};
    s.flags = flags;
#ifdef Q_OS_LINUX
    s.type = 4;
    s.line = 3;
    s.port = 0x3F8;
    s.irq = 19;
    s.xmit_fifo_size = 64;
    s.custom_divisor = 7;
    s.baud_base = 921600;
    s.close_delay = 50;
    s.io_type = 2;
    s.reserved_char[0] = 5;
    s.hub6 = 6;
    s.closing_wait = 3000;
    s.closing_wait2 = 1234;
    s.iomem_base = reinterpret_cast<unsigned char *>(uintptr_t(0xFEDC0000));
    s.iomem_reg_shift = 2;
    s.port_high = 0x11;
    s.iomap_base = 0xABCD;
#endif
    return s;
}

// What the port's own speed change does to the driver's settings while the port is open.
void changeSpeedFields(SerialLowLatency::Settings *s)
{
    s->flags |= 0x0030;  // ASYNC_SPD_CUST
#ifdef Q_OS_LINUX
    s->custom_divisor = 13;
    s->baud_base = 1500000;
    s->closing_wait = 65535;
#endif
}

// The fields of written that differ from the driver's present settings, flags aside (those
// may differ in the low-latency bit only).
QStringList fieldsChangedBesidesFlags(const SerialLowLatency::Settings &present,
                                      const SerialLowLatency::Settings &written)
{
    QStringList changed;
    auto check = [&](const char *name, bool same) {
        if (!same)
            changed << QString::fromLatin1(name);
    };
    check("flags (besides ASYNC_LOW_LATENCY)", ((present.flags ^ written.flags) & ~(1 << 13)) == 0);
#ifdef Q_OS_LINUX
    check("type", present.type == written.type);
    check("line", present.line == written.line);
    check("port", present.port == written.port);
    check("irq", present.irq == written.irq);
    check("xmit_fifo_size", present.xmit_fifo_size == written.xmit_fifo_size);
    check("custom_divisor", present.custom_divisor == written.custom_divisor);
    check("baud_base", present.baud_base == written.baud_base);
    check("close_delay", present.close_delay == written.close_delay);
    check("io_type", present.io_type == written.io_type);
    check("reserved_char", present.reserved_char[0] == written.reserved_char[0]);
    check("hub6", present.hub6 == written.hub6);
    check("closing_wait", present.closing_wait == written.closing_wait);
    check("closing_wait2", present.closing_wait2 == written.closing_wait2);
    check("iomem_base", present.iomem_base == written.iomem_base);
    check("iomem_reg_shift", present.iomem_reg_shift == written.iomem_reg_shift);
    check("port_high", present.port_high == written.port_high);
    check("iomap_base", present.iomap_base == written.iomap_base);
#endif
    return changed;
}

}  // namespace

Q_DECLARE_METATYPE(ResetWiring)


// A port that will not open, for the reason the system would give.
class RefusingPort : public JobLink {
public:
    explicit RefusingPort(OpenFailure failure) : failure(std::move(failure)) {}
    LinkShape shape() const override { return kSerialShape; }
    bool open(QString *why) override
    {
        *why = QStringLiteral("the system's words");
        return false;
    }
    OpenFailure openFailure() const override { return failure; }
    void close() override {}
    void drain() override {}
    void write(const char *, int) override {}
    int read(char *, int) override { return kNothing; }

private:
    OpenFailure failure;
};

class JobLinkTest : public QObject {
    Q_OBJECT

    quint16 testPort = 0;

    void openSerial(ISP_thread &isp, const PtyPeer &pty, QStringList *trace)
    {
        isp.useNet = false;
        isp.portName = pty.slave;
        isp.baudRate = 38400;
        isp.channel.lineTrace = [trace](const char *event) { *trace << event; };
        QCOMPARE(isp.openLink(), 0);
    }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(recordWarnings);
        testPort = freeTestUdpPort();
    }

    void cleanup()
    {
        QVERIFY2(qtWarnings.isEmpty(), qPrintable(qtWarnings.join('\n')));
    }

    // The operator must learn why the port would not open: what to do differs for each.
    void portOpenFailureSaysWhy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("denied");  // the dialout hint of corvane-cli follows
        QTest::newRow("no such device") << int(OpenFailure::Missing) << QString()
                                        << QString::fromUtf8("串口/dev/ttyUSB0不存在") << false;
        QTest::newRow("busy, holder known") << int(OpenFailure::Busy) << QStringLiteral("pid 4242 (minicom)")
                                            << QString::fromUtf8("串口/dev/ttyUSB0被其他程序占用：pid 4242 (minicom)")
                                            << false;
        QTest::newRow("busy, holder unknown") << int(OpenFailure::Busy) << QString()
                                              << QString::fromUtf8("串口/dev/ttyUSB0被其他程序占用") << false;
        QTest::newRow("no permission") << int(OpenFailure::NoPermission) << QString()
                                       << QString::fromUtf8("没有打开串口/dev/ttyUSB0的权限") << true;
        QTest::newRow("anything else") << int(OpenFailure::Other) << QString()
                                       << QString::fromUtf8("串口/dev/ttyUSB0：the system's words") << false;
    }
    void portOpenFailureSaysWhy()
    {
        QFETCH(int, kind);
        QFETCH(QString, holder);
        QFETCH(QString, reason);
        QFETCH(bool, denied);
        ISP_thread job;
        job.portName = QStringLiteral("/dev/ttyUSB0");
        job.serialLinkMaker = [&](const QString &, int) {
            return std::make_unique<RefusingPort>(OpenFailure{OpenFailure::Kind(kind), holder});
        };
        QCOMPARE(job.openLink(), int(ERR_LINK_OPEN_SERIAL));
        const QString text = job.failureText(ERR_LINK_OPEN_SERIAL);
        QVERIFY2(text.startsWith(QString::fromUtf8("通讯-打开串口错误：")) && text.contains(reason), qPrintable(text));
        QCOMPARE(job.deniedSerialDevice.isEmpty(), !denied);
        job.closeLink();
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

    void resetSequences_data()
    {
        QTest::addColumn<bool>("leaveBoot");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("boot") << false << kBootSequence;
        QTest::newRow("release") << true << kReleaseSequence;
    }
    void resetSequences()
    {
        QFETCH(bool, leaveBoot);
        QFETCH(QStringList, expected);
        ISP_thread isp;
        auto record = std::make_shared<LineRecord>();
        isp.channel.attach(std::make_unique<RecordingLink>(record));
        isp.channel.setClock(std::make_shared<RecordingClock>(record));
        isp.resetTarget(leaveBoot);
        QCOMPARE(record->events, expected);
    }

    // A [Reset] wiring: the same order (ISP held, reset pulse, reset let go, wait, ISP freed;
    // release: ISP free through the pulse), on the named lines at their polarity and times.
    void wiredResetSequences_data()
    {
        QTest::addColumn<ResetWiring>("wiring");
        QTest::addColumn<QStringList>("boot");
        QTest::addColumn<QStringList>("release");
        ResetWiring plain;
        plain.configured = true;
        QTest::newRow("as the fixed sequence's lines")
            << plain << QStringList{"RTS 1", "DTR 1", "wait 10", "drain", "DTR 0", "wait 10", "RTS 0"}
            << QStringList{"RTS 0", "DTR 1", "wait 10", "drain", "DTR 0", "wait 10"};
        ResetWiring swapped = plain;
        swapped.resetLine = ModemLine::Rts;
        swapped.ispLine = ModemLine::Dtr;
        QTest::newRow("swapped")
            << swapped << QStringList{"DTR 1", "RTS 1", "wait 10", "drain", "RTS 0", "wait 10", "DTR 0"}
            << QStringList{"DTR 0", "RTS 1", "wait 10", "drain", "RTS 0", "wait 10"};
        ResetWiring inverted = plain;
        inverted.resetInverted = true;
        QTest::newRow("reset inverted")
            << inverted << QStringList{"RTS 1", "DTR 0", "wait 10", "drain", "DTR 1", "wait 10", "RTS 0"}
            << QStringList{"RTS 0", "DTR 0", "wait 10", "drain", "DTR 1", "wait 10"};
        ResetWiring both = swapped;
        both.resetInverted = true;
        both.ispInverted = true;
        QTest::newRow("swapped, both inverted")
            << both << QStringList{"DTR 0", "RTS 0", "wait 10", "drain", "RTS 1", "wait 10", "DTR 1"}
            << QStringList{"DTR 1", "RTS 0", "wait 10", "drain", "RTS 1", "wait 10"};
        ResetWiring longPulse = plain;
        longPulse.pulseMs = 250;
        longPulse.waitMs = 50;
        QTest::newRow("long pulse")
            << longPulse << QStringList{"RTS 1", "DTR 1", "wait 250", "drain", "DTR 0", "wait 50", "RTS 0"}
            << QStringList{"RTS 0", "DTR 1", "wait 250", "drain", "DTR 0", "wait 50"};
        ResetWiring manual = plain;
        manual.manual = true;
        QTest::newRow("manual: no line touched") << manual << QStringList{} << QStringList{};
    }
    void wiredResetSequences()
    {
        QFETCH(ResetWiring, wiring);
        QFETCH(QStringList, boot);
        QFETCH(QStringList, release);
        for (const bool leaveBoot : {false, true}) {
            ISP_thread isp;
            isp.resetWiring = wiring;
            auto record = std::make_shared<LineRecord>();
            isp.channel.attach(std::make_unique<RecordingLink>(record));
            isp.channel.setClock(std::make_shared<RecordingClock>(record));
            QSignalSpy requests(&isp, &ISP_thread::ResetRequest);
            isp.resetTarget(leaveBoot);
            QCOMPARE(record->events, leaveBoot ? release : boot);
            // Only the way into the bootloader needs the operator's hands.
            QCOMPARE(requests.count(), wiring.manual && !leaveBoot ? 1 : 0);
        }
    }

    // Closing lets the chip start its application before the port goes; the network link
    // has no lines to touch.
    void closeLinkReleasesTheChip_data()
    {
        QTest::addColumn<bool>("net");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("serial") << false << kReleaseSequence + QStringList{"close"};
        QTest::newRow("network") << true << QStringList{"close"};
    }
    void closeLinkReleasesTheChip()
    {
        QFETCH(bool, net);
        QFETCH(QStringList, expected);
        ISP_thread isp;
        isp.useNet = net;
        auto record = std::make_shared<LineRecord>();
        isp.channel.attach(std::make_unique<RecordingLink>(record));
        isp.channel.setClock(std::make_shared<RecordingClock>(record));
        QCOMPARE(isp.closeLink(), 0);
        QCOMPARE(record->events, expected);
        QVERIFY(!isp.channel.link());
    }

    // Opening a real port runs the boot sequence, closing it the release sequence: the same
    // steps the recording link shows above.
    void serialOpenAndCloseRunTheSequences()
    {
        PtyPeer pty;
        QVERIFY(!pty.slave.isEmpty());
        ISP_thread isp;
        QStringList trace;
        openSerial(isp, pty, &trace);
        QCOMPARE(trace, tracedSequence(false));
        trace.clear();
        QCOMPARE(isp.closeLink(), 0);
        QCOMPARE(trace, tracedSequence(true));
        QVERIFY(!isp.channel.link());
    }

    // Low latency is asked of the driver when the port opens and turned off again when it
    // closes; a driver that has it on already, or refuses, is left as it is, and the port works
    // either way. Each write carries the settings the driver holds at that moment with the flag
    // alone changed: between open and close the fake driver's other fields change, as the
    // port's own speed setting changes the custom divisor and base clock, and every field of
    // every write is checked against them.
    void serialLowLatency_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<QStringList>("calls");  // flags written; 0x30 is the speed change's ASYNC_SPD_CUST
        const int low = 1 << 13;  // ASYNC_LOW_LATENCY
        QTest::newRow("off: on, then back")
            << 0x40 << false
            << QStringList{"get", QString("set %1").arg(0x40 | low), "get", QString("set %1").arg(0x40 | 0x30)};
        QTest::newRow("already on") << (0x40 | low) << false << QStringList{"get"};
        QTest::newRow("refused") << 0 << true << QStringList{"get"};
    }
    void serialLowLatency()
    {
        QFETCH(int, flags);
        QFETCH(bool, refuses);
        QFETCH(QStringList, calls);
        PtyPeer pty;
        QVERIFY(!pty.slave.isEmpty());
        QStringList seen;
        QStringList wrongFields;
        SerialLowLatency::Settings driverState = distinctSettings(flags);
        SerialLowLatency::Driver driver{[&](int, SerialLowLatency::Settings *settings) {
                                            seen << "get";
                                            if (refuses) {
                                                errno = ENOTTY;
                                                return false;
                                            }
                                            *settings = driverState;
                                            return true;
                                        },
                                        [&](int, const SerialLowLatency::Settings &settings) {
                                            seen << QString("set %1").arg(settings.flags);
                                            wrongFields << fieldsChangedBesidesFlags(driverState, settings);
                                            driverState = settings;
                                            return true;
                                        }};
        SerialLink link(pty.slave, 115200, SerialLowLatency(driver));
        QString why;
        QVERIFY2(link.open(&why), qPrintable(why));
        link.write("x", 1);
        char byte = 0;
        QVERIFY(::read(pty.master, &byte, 1) == 1 && byte == 'x');
        changeSpeedFields(&driverState);
        link.close();
        QCOMPARE(seen, calls);
        // The low-latency bit as it was; the speed change's own flags kept.
        QCOMPARE(driverState.flags, flags | 0x0030);
        QVERIFY2(wrongFields.isEmpty(), qPrintable(wrongFields.join(", ")));
    }

    void serialOpenFailureLeavesLinesAlone()
    {
        ISP_thread isp;
        QStringList trace;
        isp.portName = "/nonexistent/ttyUSB9";
        isp.channel.lineTrace = [&](const char *event) { trace << event; };
        QCOMPARE(isp.openLink(), int(ERR_LINK_OPEN_SERIAL));
        QVERIFY(trace.isEmpty());
        // The closing release sequence only spends its waits on the port that never opened.
        QCOMPARE(isp.closeLink(), 0);
        QCOMPARE(trace, tracedSequence(true));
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
        isp.channel.setClock(std::make_shared<SteppingClock>());
        QStringList trace;
        openSerial(isp, pty, &trace);
        QByteArray traced;
        isp.channel.wireTrace = [&](bool out, const char *data, int length) {
            if (!out)
                traced.append(data, length);
        };
        pty.write(sent);
        QVERIFY(pty.slaveHasInput(5000));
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
        QVERIFY(pty.slaveHasInput(5000));
        // Unplugged only once the port has taken the bytes: a hang-up empties the slave's
        // queue, and the test is about what happens after the reply was read.
        std::thread unplug([&] {
            QElapsedTimer waited;
            waited.start();
            while (pty.slaveHasInput(0) && waited.elapsed() < 5000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
        IspChannel channel;
        auto clock = std::make_shared<ScriptedClock>(ticks);
        channel.setClock(clock);
        channel.attach(std::make_unique<UdpLink>("127.0.0.1", testPort));
        QString why;
        QVERIFY2(channel.link()->open(&why), qPrintable(why));
        char buffer[128];
        int received = -1;
        QCOMPARE(channel.receiveLines(buffer, 127, &received, count, timeoutMs), result);
        QCOMPARE(received, 0);
        QCOMPARE(clock->calls, ticks.size());
        channel.close();
    }

    void udpBindFailure()
    {
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, testPort));
        ISP_thread isp;
        isp.useNet = true;
        isp.netAddress = "127.0.0.1";
        isp.netPort = testPort;
        QCOMPARE(isp.openLink(), int(ERR_LINK_OPEN_NET));
        QCOMPARE(isp.closeLink(), 0);
    }


    // The link connects its socket to the programmer, so the system drops everyone else's
    // datagrams: a flood from another address or from another port never fills the socket's
    // queue, and the programmer's answer behind it still arrives. On loopback the host takes
    // its own local port so that the peer (127.0.0.2) can hold the programmer's.
    void udpStrangerFloodDoesNotPushOutTheAnswer()
    {
        const quint16 peerPort = freeTestUdpPort();
        IspChannel channel;
        channel.attach(std::make_unique<UdpLink>("127.0.0.2", peerPort, testPort));
        QString why;
        QVERIFY2(channel.link()->open(&why), qPrintable(why));
        QUdpSocket peer, otherAddress, otherPort;
        QVERIFY(peer.bind(QHostAddress("127.0.0.2"), peerPort));
        QVERIFY(otherAddress.bind(QHostAddress("127.0.0.3"), peerPort));
        QVERIFY(otherPort.bind(QHostAddress("127.0.0.2"), quint16(peerPort + 1)));
        // Far more than a socket's queue holds (a few hundred datagrams by default), each the
        // size of the answer, so the answer finds no room left behind them.
        const QByteArray junk(14, 'J');
        for (int i = 0; i < 3000; ++i) {
            otherAddress.writeDatagram(junk, QHostAddress::LocalHost, testPort);
            otherPort.writeDatagram(junk, QHostAddress::LocalHost, testPort);
        }
        peer.writeDatagram("Synchronized\r\n", QHostAddress::LocalHost, testPort);
        char buffer[128];
        int received = -1;
        QCOMPARE(channel.receiveLines(buffer, 127, &received, 1, 2000), 0);
        QCOMPARE(QByteArray(buffer), QByteArray("Synchronized\r\n"));
        // Nothing else may arrive: no stranger's datagram counts as a reply. (A receive that ends
        // on the deadline tick itself returns 0, so the byte count decides, not the code.)
        const int rc = channel.receiveLines(buffer, 127, &received, 1, 50);
        QVERIFY2(rc == 0 || rc == int(ERR_LINK_TIMEOUT), qPrintable(QString::number(rc, 16)));
        QCOMPARE(received, 0);
        channel.link()->close();
    }

    // Waiting for an answer sleeps on the socket until the deadline: a silent peer costs a
    // handful of reads, not a spinning loop of them.
    void udpWaitDoesNotSpin()
    {
        class CountingLink : public UdpLink {
        public:
            using UdpLink::UdpLink;
            int read(char *buffer, int capacity) override
            {
                ++reads;
                return UdpLink::read(buffer, capacity);
            }
            int reads = 0;
        };
        IspChannel channel;
        auto *link = new CountingLink("127.0.0.2", testPort);
        channel.attach(std::unique_ptr<JobLink>(link));
        QString why;
        QVERIFY2(link->open(&why), qPrintable(why));
        char buffer[128];
        int received = -1;
        const int rc = channel.receiveLines(buffer, 127, &received, 1, 300);
        QVERIFY2(rc == 0 || rc == int(ERR_LINK_TIMEOUT), qPrintable(QString::number(rc, 16)));
        QCOMPARE(received, 0);
        QVERIFY2(link->reads < 10, qPrintable(QString::number(link->reads)));
        link->close();
    }
};

QTEST_GUILESS_MAIN(JobLinkTest)
#include "test_job_link.moc"
