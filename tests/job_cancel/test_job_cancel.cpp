// SPDX-License-Identifier: GPL-2.0-or-later
// A job asked to stop (corvane-cli's Ctrl-C): a receive that waits on a silent network
// programmer returns long before its time-out, and a running job ends as cancelled, with the
// link closed and without an error box.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/udp_link.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/support/hex_text.h"
#include "tests/support/test_ports.h"

namespace {

// The system's clock, counting how often the link asked it for the time.
class CountingClock : public JobClock {
public:
    uint32_t ticks() override
    {
        ++asked;
        return JobClock::ticks();
    }
    std::atomic<int> asked{0};
};

}  // namespace

class JobCancelTest : public QObject {
    Q_OBJECT
private slots:
    void waitingReceiveEndsOnRequest();
    void runningJobEndsAsCancelled();
};

// Nobody answers at 127.0.0.2; the receive would wait ten seconds.
void JobCancelTest::waitingReceiveEndsOnRequest()
{
    const quint16 port = freeTestUdpPort();
    IspChannel channel;
    const auto clock = std::make_shared<CountingClock>();
    channel.setClock(clock);
    channel.attach(std::make_unique<UdpLink>("127.0.0.2", port, port));
    QString why;
    QVERIFY2(channel.link()->open(&why), qPrintable(why));

    int code = -1;
    int received = -1;
    QElapsedTimer waited;
    waited.start();
    std::thread receiver([&] {
        char buffer[128];
        code = channel.receiveLines(buffer, 127, &received, 1, 10000);
    });
    // The receive has taken its start time and looked at the clock once more: it is waiting.
    QTRY_VERIFY_WITH_TIMEOUT(clock->asked.load() >= 2, 5000);
    channel.requestCancel();
    receiver.join();
    QCOMPARE(code, int(ERR_LINK_TIMEOUT));
    QCOMPARE(received, 0);
    QVERIFY2(waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
    channel.close();
}

// Detection probes a programmer that never answers (a hundred seconds' worth of probes); the
// request ends the job at its next exchange.
void JobCancelTest::runningJobEndsAsCancelled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString hex = dir.filePath("a.hex");
    QFile file(hex);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hexText(0, QByteArray(64, '\x11')));
    file.close();

    ISP_thread isp;
    isp.deviceDatabasePath = dir.filePath("none.json");
    JobSignalLog log(isp);
    QVERIFY(isp.setupNetJob("127.0.0.2", freeTestUdpPort(), hex));
    isp.syncAttempts = 5000;
    isp.start();
    QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("FindMessage 检测芯片..."), 10000);
    isp.requestCancel();
    QVERIFY(isp.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), 5000);

    QCOMPARE(isp.lastResult, int(JOB_CANCELLED));
    QVERIFY(!isp.channel.link());  // closed
    QCOMPARE(JobSignalLog::joined(log.tailFrom("FindMessage 检测芯片...")),
             QStringLiteral("FindMessage 检测芯片... | EnableControl(true)"));

    // The next set-up clears the request: a new job runs again.
    QVERIFY(isp.setupNetJob("127.0.0.2", freeTestUdpPort(), hex));
    QVERIFY(!isp.cancelRequested());
}

QTEST_GUILESS_MAIN(JobCancelTest)
#include "test_job_cancel.moc"
