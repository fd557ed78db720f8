// SPDX-License-Identifier: GPL-2.0-or-later
// The ISP channel on a link held in memory, without a job: how a block is cut up for the
// link's shape, what a cancel request stops and what the shape says about the link.
#include <QTest>

#include "job/error_codes.h"
#include "job/isp_channel.h"
#include "job/link.h"
#include "job/reset_wiring.h"
#include "job/serial_link.h"
#include "job/udp_link.h"
#include "tests/job_link/memory_rig.h"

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
