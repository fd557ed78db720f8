// SPDX-License-Identifier: GPL-2.0-or-later
// How a job ends when a stage fails before any chip answers: the stage's failure text, the
// code's text for the error box, the controls back, and nothing of a successful ending.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "job/isp_thread.h"
#include "tests/support/hex_text.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/support/test_ports.h"

class JobFailures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void failingStage_data();
    void failingStage();
    void setupRefusedWhileRunning();

private:
    QTemporaryDir dir;
    QString hexPath;
    quint16 port = 0;  // nothing listens there: the job's own probes come back as noise
};

void JobFailures::initTestCase()
{
    QVERIFY(dir.isValid());
    port = freeTestUdpPort();
    QVERIFY(QDir::setCurrent(dir.path()));  // corvane.json is read from the working directory
    hexPath = dir.filePath("app.hex");
    QVERIFY(writeHexFile(hexPath, 0, QByteArray(64, '\x11')));
}

void JobFailures::failingStage_data()
{
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("target");  // serial device or network address
    QTest::addColumn<bool>("missingFile");
    QTest::addColumn<QStringList>("expected");

    const QString begin = "EnableControl(false)";
    const QString convert = QString::fromUtf8("FindMessage 文件转换...");
    const QString open = QString::fromUtf8("FindMessage 打开端口...");
    QTest::newRow("HEX file missing")
        << false << "/dev/null" << true
        << QStringList{begin, convert, QString::fromUtf8("FindMessage 文件转换...错误"), "UpdateTime",
                       QString::fromUtf8("DialogMessage HEX文件-打开错误"), "EnableControl(true)"};
    QTest::newRow("serial port cannot be opened")
        << false << dir.filePath("no-such-tty") << false
        << QStringList{begin, convert, open, QString::fromUtf8("FindMessage 打开端口...错误"), "UpdateTime",
                       QString::fromUtf8("DialogMessage 通讯-打开串口错误：串口%1不存在").arg(dir.filePath("no-such-tty")),
                       "EnableControl(true)"};
    // Loopback, where nothing answers the probes (the job's own "?" comes back as noise).
    QTest::newRow("no chip behind the network link")
        << true << "127.0.0.1" << false
        << QStringList{begin, convert, open, QString::fromUtf8("FindMessage 检测芯片..."),
                       QString::fromUtf8("FindMessage 检测芯片...错误"), "UpdateTime",
                       QString::fromUtf8("DialogMessage 检测-没有发现支持的设备：请检查网络编程器127.0.0.1的连接、芯片接线和晶振设置(CRYSTAL)"),
                       "EnableControl(true)"};
}

void JobFailures::failingStage()
{
    QFETCH(bool, net);
    QFETCH(QString, target);
    QFETCH(bool, missingFile);
    QFETCH(QStringList, expected);

    ISP_thread job;
    JobSignalLog log(job);
    const QString file = missingFile ? dir.filePath("missing.hex") : hexPath;
    QVERIFY(net ? job.setupNetJob(target, port, file) : job.setupSerialJob(target, 38400, file));
    job.start();
    QVERIFY(job.wait(20000));
    QTRY_VERIFY(log.ended());
    QCOMPARE(JobSignalLog::joined(log.entries), JobSignalLog::joined(expected));
}

// A second press of Program must leave the running job's settings alone.
void JobFailures::setupRefusedWhileRunning()
{
    ISP_thread job;
    JobSignalLog log(job);
    // Five network probes keep the job busy for about 100 ms.
    QVERIFY(job.setupNetJob("127.0.0.1", port, hexPath));
    job.start();
    QVERIFY(job.isRunning());
    QVERIFY(!job.setupSerialJob("/dev/ttyS9", 38400, "other.hex"));
    QVERIFY(!job.setupNetJob("127.0.0.2", 49, "other.hex"));
    QCOMPARE(job.filePath, hexPath);
    QCOMPARE(job.netAddress, QString("127.0.0.1"));
    QCOMPARE(job.netPort, port);
    QVERIFY(job.useNet);
    QCOMPARE(job.syncAttempts, 5);
    QVERIFY(job.wait(20000));
    QVERIFY(job.setupSerialJob("/dev/ttyS9", 38400, "other.hex"));
    QCOMPARE(job.portName, QString("/dev/ttyS9"));
}

QTEST_GUILESS_MAIN(JobFailures)
#include "test_job_failures.moc"
