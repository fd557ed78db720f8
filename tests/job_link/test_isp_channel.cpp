// SPDX-License-Identifier: GPL-2.0-or-later
// The ISP channel on a link held in memory, without a job: how a block is cut up for the
// link's shape, what a cancel request stops, one ISP command judged by its echo and code,
// and what the shape says about the link.
#include <QTest>
#include <deque>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_channel.h"
#include "job/link.h"
#include "job/reset_wiring.h"
#include "job/serial_link.h"
#include "job/udp_link.h"

namespace {

struct LinkLog {
    QList<QByteArray> writes;
    bool closed = false;
};

// Reads hand out the queued answer (serial: a byte at a time, datagram: all of it); writes
// are kept in the log, which outlives the link.
class MemoryLink : public JobLink {
public:
    MemoryLink(LinkShape shape, std::shared_ptr<LinkLog> log) : linkShape(shape), log(std::move(log)) {}
    LinkShape shape() const override { return linkShape; }
    bool open(QString *) override { return true; }
    void close() override { log->closed = true; }
    void drain() override { pending.clear(); }
    void write(const char *data, int length) override { log->writes << QByteArray(data, length); }
    int read(char *buffer, int capacity) override
    {
        if (pending.isEmpty())
            return kNothing;
        const int n = linkShape.replyIsDatagram ? qMin(capacity, pending.size()) : 1;
        memcpy(buffer, pending.constData(), size_t(n));
        pending = linkShape.replyIsDatagram ? QByteArray() : pending.mid(n);
        return n;
    }
    QByteArray pending;

private:
    LinkShape linkShape;
    std::shared_ptr<LinkLog> log;
};

// Time passes only when slept or read: one millisecond per look.
class StepClock : public JobClock {
public:
    uint32_t ticks() override { return now++; }
    void sleep(int ms) override
    {
        sleeps << ms;
        now += uint32_t(ms);
    }
    uint32_t now = 0;
    QList<int> sleeps;
};

struct Rig {
    explicit Rig(LinkShape shape)
    {
        auto memory = std::make_unique<MemoryLink>(shape, log);
        link = memory.get();
        channel.attach(std::move(memory));
        channel.setClock(clock);
        channel.wireTrace = [this](bool sent, const char *data, int length) {
            (sent ? tracedOut : tracedIn) << QByteArray(data, length);
        };
    }
    std::shared_ptr<LinkLog> log = std::make_shared<LinkLog>();
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    IspChannel channel;
    MemoryLink *link = nullptr;
    QList<QByteArray> tracedOut, tracedIn;
};

}  // namespace

Q_DECLARE_METATYPE(LinkShape)

class IspChannelTest : public QObject {
    Q_OBJECT
private slots:
    // A block goes out in the link's largest writes with its pause between them, each piece
    // traced as it goes.
    void sendBlockPieces_data()
    {
        QTest::addColumn<LinkShape>("shape");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("pieces");
        QTest::addColumn<QList<int>>("sleeps");
        QTest::newRow("serial: one write") << kSerialShape << 5000 << QList<int>{5000} << QList<int>{};
        QTest::newRow("udp: 1024-byte datagrams") << kUdpShape << 2500 << QList<int>{1024, 1024, 452}
                                                  << QList<int>{10, 10};
        QTest::newRow("udp: exactly one datagram") << kUdpShape << 1024 << QList<int>{1024} << QList<int>{};
        QTest::newRow("nothing to send") << kUdpShape << 0 << QList<int>{} << QList<int>{};
    }
    void sendBlockPieces()
    {
        QFETCH(LinkShape, shape);
        QFETCH(int, length);
        QFETCH(QList<int>, pieces);
        QFETCH(QList<int>, sleeps);
        Rig rig(shape);
        QByteArray block(length, 0);
        for (int i = 0; i < length; ++i)
            block[i] = char(i * 7);
        rig.channel.sendBlock(block.constData(), block.size());
        QList<int> written;
        for (const QByteArray &w : rig.log->writes)
            written << w.size();
        QCOMPARE(written, pieces);
        QCOMPARE(rig.log->writes.join(), block);
        QCOMPARE(rig.tracedOut, rig.log->writes);
        QCOMPARE(rig.clock->sleeps, sleeps);
    }

    // Once cancelled, nothing more reaches the chip, pauses are skipped and a receive with an
    // answer still waiting ends as a time-out; clearing the request puts it all back.
    void cancelStopsTheExchange()
    {
        Rig rig(kSerialShape);
        rig.link->pending = "0\r\n";
        rig.channel.requestCancel();
        QVERIFY(rig.channel.cancelRequested());
        rig.channel.send("J\r\n");
        rig.channel.sendBlock("\x01\x02", 2);
        rig.channel.sleep(500);
        char buffer[16];
        int received = -1;
        QCOMPARE(rig.channel.receiveLines(buffer, 15, &received, 1, 10000), int(ERR_LINK_TIMEOUT));
        QVERIFY(rig.log->writes.isEmpty());
        QVERIFY(rig.clock->sleeps.isEmpty());
        QVERIFY(rig.clock->now < 100);

        rig.channel.clearCancel();
        rig.channel.send("J\r\n");
        rig.channel.sleep(5);
        QCOMPARE(rig.log->writes, QList<QByteArray>{"J\r\n"});
        QCOMPARE(rig.clock->sleeps, QList<int>{5});
    }

    // One ISP command: true only for its own echo followed by return code 0.
    void command_data()
    {
        QTest::addColumn<LinkShape>("shape");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("echo and 0") << kSerialShape << QByteArray("U 23130\r\n0\r\n") << true;
        QTest::newRow("echo and 0, one datagram") << kUdpShape << QByteArray("U 23130\r\n0\r\n") << true;
        QTest::newRow("refused") << kSerialShape << QByteArray("U 23130\r\n19\r\n") << false;
        QTest::newRow("code 0 without the echo") << kSerialShape << QByteArray("0\r\n") << false;
        QTest::newRow("another command's echo") << kSerialShape << QByteArray("U 23131\r\n0\r\n") << false;
        QTest::newRow("echo only") << kSerialShape << QByteArray("U 23130\r\n") << false;
        QTest::newRow("silence") << kSerialShape << QByteArray() << false;
    }
    void command()
    {
        QFETCH(LinkShape, shape);
        QFETCH(QByteArray, answer);
        QFETCH(bool, accepted);
        Rig rig(shape);
        rig.link->pending = answer;
        char reply[64];
        QCOMPARE(rig.channel.command("U 23130\r\n", reply, sizeof reply, 100), accepted);
        QCOMPARE(rig.log->writes, QList<QByteArray>{"U 23130\r\n"});
        QCOMPARE(QByteArray(reply), answer);
        QCOMPARE(rig.tracedIn.join(), answer);
    }

    // The shape tells the stages what the link lets them do; with no link the channel is a
    // serial one that sends nothing anywhere.
    void shapes()
    {
        IspChannel channel;
        QVERIFY(channel.shape().speedIsOurs);
        QVERIFY(channel.shape().resetIsOurs);
        channel.attach(std::make_unique<UdpLink>("127.0.0.2", 48));
        QVERIFY(!channel.shape().speedIsOurs);
        QVERIFY(!channel.shape().resetIsOurs);
        QVERIFY(channel.shape().replyIsDatagram);
        channel.attach(std::make_unique<SerialLink>("/dev/null", 115200));
        QVERIFY(channel.shape().speedIsOurs);
        QVERIFY(channel.shape().resetIsOurs);
        QVERIFY(!channel.shape().replyIsDatagram);
    }

    // Closing closes the link and lets it go; what the channel does afterwards reaches no link.
    void closeLetsTheLinkGo()
    {
        Rig rig(kSerialShape);
        rig.channel.close();
        QVERIFY(rig.log->closed);
        QVERIFY(!rig.channel.link());
        rig.channel.send("?");
        rig.channel.pulseReset(ResetWiring(), false);
        QVERIFY(rig.log->writes.isEmpty());
        char buffer[8];
        int received = -1;
        QCOMPARE(rig.channel.receiveBytes(buffer, 7, &received, 1, 50), int(ERR_LINK_TIMEOUT));
        QCOMPARE(received, 0);
    }
};

QTEST_GUILESS_MAIN(IspChannelTest)
#include "test_isp_channel.moc"
