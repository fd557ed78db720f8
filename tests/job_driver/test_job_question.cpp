// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs that reach a chip: the operator's question on a new-boot chip answered on the worker
// thread, and a chip that no RAM loader serves refused before anything is erased.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "job/clock.h"
#include "job/isp_thread.h"
#include "tests/support/hex_text.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/job_driver/new_boot_fixture.h"
#include "tests/support/sim_chip.h"

namespace {

// The system's clock, moved on by hand: the operator thinks for a minute without the test
// waiting for it.
class JumpingClock : public JobClock {
public:
    uint32_t ticks() override { return JobClock::ticks() + uint32_t(jumpedMs.load()); }
    uint32_t wallSeconds() override { return JobClock::wallSeconds() + uint32_t(jumpedMs.load() / 1000); }
    std::atomic<int> jumpedMs{0};
};

}  // namespace

class JobQuestion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void confirmedJobGoesOnOnWorker();
    void cancelledJobLeavesFlashAlone();
    void chipWithoutLoaderIsNotErased();

private:
    QTemporaryDir dir;
    QString hexPath;
};

void JobQuestion::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(writeDeviceDatabase());
    hexPath = dir.filePath("id6.hex");
    QVERIFY(writeHexFile(hexPath, NEW_BOOT_BANK_A, imageWithId(0x6000, 6)));
}

void JobQuestion::confirmedJobGoesOnOnWorker()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("newboot", NEW_BOOT_ARGS), qPrintable(chip.error()));
    ISP_thread job;
    const auto clock = std::make_shared<JumpingClock>();
    job.channel.setClock(clock);
    JobSignalLog log(job);
    QVERIFY(job.setupSerialJob(chip.portPath(), 38400, hexPath));
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("MessageBoxx"), 10000);
    QVERIFY(log.question.endsWith(QString::fromUtf8("旧ID: 0x2A3B4C5D")));

    // The job waits for the answer with the link open, however long the operator thinks; the
    // window's second press does nothing.
    clock->jumpedMs += 60000;
    QVERIFY(job.isRunning());
    QVERIFY(!job.setupSerialJob("/dev/null", 38400, hexPath));
    QCOMPARE(log.entries.last(), QString("MessageBoxx"));

    job.continueAfterConfirm();
    QTRY_VERIFY2_WITH_TIMEOUT(log.ended(), qPrintable(log.entries.join(" | ")), 20000);
    QCOMPARE(JobSignalLog::joined(log.tailFrom("MessageBoxx")),
             JobSignalLog::joined({"MessageBoxx", QString::fromUtf8("FindMessage 擦除芯片..."),
                          QString::fromUtf8("FindMessage 程序下载..."), "UpdateTime", "EnableControl(true)",
                          "ProgramFinished(false)", QString::fromUtf8("FindMessage 程序下载...成功")}));
    QVERIFY2(log.seconds < 30, "the time counts from the answer, not from the start");
    QVERIFY2(job.lastSeconds < 30, "the time counts from the answer, not from the start");
    QVERIFY(log.progressThread.load() != QThread::currentThread());
    QCOMPARE(log.percents.last(), 100);

    const QJsonObject report = chip.stop();
    const QJsonObject newBoot = report.value("newBoot").toObject();
    QVERIFY(newBoot.value("headerOk").toBool());
    QVERIFY(newBoot.value("crcOk").toBool());
}

void JobQuestion::cancelledJobLeavesFlashAlone()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("newboot", NEW_BOOT_ARGS), qPrintable(chip.error()));
    ISP_thread job;
    JobSignalLog log(job);
    QVERIFY(job.setupSerialJob(chip.portPath(), 38400, hexPath));
    job.start();
    QTRY_VERIFY_WITH_TIMEOUT(log.entries.contains("MessageBoxx"), 10000);
    job.cancelAfterQuestion();
    QVERIFY(job.wait(10000));
    QTRY_VERIFY(log.ended());
    QCOMPARE(JobSignalLog::joined(log.tailFrom(QString::fromUtf8("FindMessage 检测程序..."))),
             JobSignalLog::joined({QString::fromUtf8("FindMessage 检测程序..."), "MessageBoxx",
                          QString::fromUtf8("FindMessage 检测程序...错误"), "EnableControl(true)"}));
    // A late answer finds no job waiting and must not carry over to the next one.
    job.continueAfterConfirm();

    const QJsonObject report = chip.stop();
    const QByteArray bank = SimChip::flashDump(report, "bankA");
    QVERIFY(!bank.isEmpty());
    QCOMPARE(bank, QByteArray(bank.size(), '\xFF'));
    const QStringList commands = SimChip::commands(report);
    QVERIFY2(!commands.filter(QRegularExpression("^E\\b")).size(), qPrintable(commands.join(" | ")));
}

// A part that no path can program (here LPC2460 hardware without flash) is refused at the
// check stage, before anything is erased.
void JobQuestion::chipWithoutLoaderIsNotErased()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("lpc2148", {"--part-id", "1600FF30"}), qPrintable(chip.error()));
    const QString hex = dir.filePath("cm3.hex");
    QVERIFY(writeHexFile(hex, 0, QByteArray(256, '\x5A')));
    ISP_thread job;
    JobSignalLog log(job);
    QVERIFY(job.setupSerialJob(chip.portPath(), 38400, hex));
    job.start();
    QVERIFY(job.wait(20000));
    QTRY_VERIFY(log.ended());
    QCOMPARE(JobSignalLog::joined(log.tailFrom(QString::fromUtf8("FindMessage 检测程序..."))),
             JobSignalLog::joined({QString::fromUtf8("FindMessage 检测程序..."),
                          QString::fromUtf8("FindMessage 检测程序...错误"), "UpdateTime",
                          QString::fromUtf8("DialogMessage 下载IAP-不支持本设备"), "EnableControl(true)"}));
    const QStringList commands = SimChip::commands(chip.stop());
    QVERIFY2(commands.filter(QRegularExpression("^[UPE] ")).isEmpty(), qPrintable(commands.join(" | ")));
}

QTEST_GUILESS_MAIN(JobQuestion)
#include "test_job_question.moc"
