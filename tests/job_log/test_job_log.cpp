// SPDX-License-Identifier: GPL-2.0-or-later
// The job log as an auditor and a spreadsheet read it: one CSV line per job, quoted where a
// field needs it, UTF-8 with a byte-order mark, appended and never rewritten, whole lines
// when several jobs write at once.
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <vector>

#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/job_log.h"
#include "parts/lpc_parts.h"

namespace {

const QDateTime kEnded(QDate(2026, 12, 16), QTime(4, 30, 33), Qt::UTC);

JobLogEntry successEntry()
{
    JobLogEntry e;
    e.time = kEnded;
    e.hexFile = QStringLiteral("/bench/fw/app.hex");
    e.hexCrc32 = QStringLiteral("cbf43926");
    e.hexSize = 2844;
    e.link = QStringLiteral("/dev/ttyUSB0");
    e.chip = QStringLiteral("LPC2148 512K 40K");
    e.partId = QStringLiteral("0x0402ff25");
    e.bootVersion = QStringLiteral("V2.12");
    e.code = 0;
    e.resultText = QString::fromUtf8("程序下载...成功");
    e.seconds = 3.456;
    e.count = 7;
    e.crp = QStringLiteral("CRP1");
    e.serial = 1042;
    e.serialText = QStringLiteral("SN-00001042");
    return e;
}

// A file name with a comma and a quote, and a Chinese text with full-width commas.
JobLogEntry failureEntry()
{
    JobLogEntry e;
    e.time = kEnded;
    e.hexFile = QStringLiteral("C:/fw/v2,\"final\".hex");
    e.hexCrc32 = QStringLiteral("0000abcd");
    e.hexSize = 10;
    e.link = QStringLiteral("192.168.1.48:48");
    e.chip = QStringLiteral("NEWBOOT-PUMP, rev B");
    e.partId = QStringLiteral("0x00001234");
    e.bootVersion = QStringLiteral("V5.1");
    e.uid = QStringLiteral("00000001-00000002-00000003");
    e.code = 0x5002;
    e.resultText = QString::fromUtf8("检查-平台和程序类型不匹配，这个程序不能在此平台运行");
    e.seconds = 0.5;
    e.count = 7;
    return e;
}

const QByteArray kSuccessLine =
    "2026-12-16T12:30:33+08:00,/bench/fw/app.hex,cbf43926,2844,/dev/ttyUSB0,LPC2148 512K 40K,"
    "0x0402ff25,V2.12,,0x0000,程序下载...成功,3.46,7,CRP1,1042,SN-00001042\r\n";
const QByteArray kFailureLine =
    "2026-12-16T12:30:33+08:00,\"C:/fw/v2,\"\"final\"\".hex\",0000abcd,10,192.168.1.48:48,"
    "\"NEWBOOT-PUMP, rev B\",0x00001234,V5.1,00000001-00000002-00000003,0x5002,"
    "检查-平台和程序类型不匹配，这个程序不能在此平台运行,0.50,7,,,\r\n";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class JobLogTest : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void formulasStayText_data();
    void formulasStayText();
    void appendsAfterHeaderAndKeepsEarlierLines();
    void unwritableLogIsReported();
    void jobsWritingAtOnceKeepWholeLines();
    void entryFromJob_data();
    void entryFromJob();
    void resultColumns_data();
    void resultColumns();
};

void JobLogTest::lines_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("success") << 0 << kSuccessLine;
    QTest::newRow("failure, commas and quotes, Chinese text") << 1 << kFailureLine;
}

void JobLogTest::lines()
{
    QFETCH(int, which);
    QFETCH(QByteArray, line);
    QCOMPARE(JobLog::csvLine(which == 0 ? successEntry() : failureEntry()), line);
}

// What a bench name, a file name or a PREFIX may begin with that a spreadsheet would run.
void JobLogTest::formulasStayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("=") << "=HYPERLINK(\"http://x\")" << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
    QTest::newRow("+") << "+1+cmd|' /C calc'!A0" << QByteArray("'+1+cmd|' /C calc'!A0");
    QTest::newRow("-") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("@") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("tab") << "\t=1" << QByteArray("'\t=1");
    QTest::newRow("CR") << "\r=1" << QByteArray("\"'\r=1\"");
    QTest::newRow("inside is harmless") << "fw-v2=final" << QByteArray("fw-v2=final");
}

void JobLogTest::formulasStayText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QCOMPARE(csvField(text), field);
    JobLogEntry e = successEntry();
    e.hexFile = text;
    e.serialText = text;
    const QByteArray line = JobLog::csvLine(e);
    QCOMPARE(line.count(field), 2);
}

void JobLogTest::appendsAfterHeaderAndKeepsEarlierLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("corvane-log.csv"));
    QString why;
    QVERIFY2(JobLog(path).append(successEntry(), &why), qPrintable(why));
    // Another writer later (the program restarted) appends; it neither truncates nor repeats
    // the header.
    QVERIFY2(JobLog(path).append(failureEntry(), &why), qPrintable(why));
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF") + JobLog::headerLine() + kSuccessLine + kFailureLine);
    QCOMPARE(JobLog::headerLine().count(',') , kSuccessLine.count(','));
}

void JobLogTest::unwritableLogIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-such-folder/corvane-log.csv"));
    QString why;
    QVERIFY(!JobLog(path).append(successEntry(), &why));
    QVERIFY(!why.isEmpty());
    JobLog(path).write(successEntry());  // only a debug line; the caller goes on
    QVERIFY(!QFile::exists(path));
}

// Gang programming: several jobs end at once and each appends its chip's line.
void JobLogTest::jobsWritingAtOnceKeepWholeLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gang.csv"));
    constexpr int kJobs = 8, kLinesEach = 40;
    std::vector<std::unique_ptr<QThread>> jobs;
    for (int j = 0; j < kJobs; ++j) {
        jobs.emplace_back(QThread::create([path] {
            for (int i = 0; i < kLinesEach; ++i)
                JobLog(path).write(failureEntry());
        }));
        jobs.back()->start();
    }
    for (auto &job : jobs)
        QVERIFY(job->wait(30000));

    const QByteArray expected = QByteArray("\xEF\xBB\xBF") + JobLog::headerLine()
                                + kFailureLine.repeated(kJobs * kLinesEach);
    QCOMPARE(readAll(path), expected);
}

void JobLogTest::entryFromJob_data()
{
    QTest::addColumn<bool>("newBoot");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("partId");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("imageCrp");  // as the check stage left it; -1: not read
    QTest::addColumn<QString>("crp");
    QTest::newRow("ROM bootloader") << false << "LPC2148" << "0x0402ff25" << "" << 2 << "CRP2";
    QTest::newRow("ROM bootloader, image without CRP") << false << "LPC2148" << "0x0402ff25" << "" << 0 << "none";
    QTest::newRow("new boot") << true << "NEWBOOT-X" << "0x00000a05" << "0000000a-0000000b-0000000c" << -1 << "";
    // Detection members left from an earlier chip are not this job's.
    QTest::newRow("no chip found") << false << "" << "" << "" << -1 << "";
}

void JobLogTest::entryFromJob()
{
    QFETCH(bool, newBoot);
    QFETCH(QString, chip);
    QFETCH(QString, partId);
    QFETCH(QString, uid);
    QFETCH(int, imageCrp);
    QFETCH(QString, crp);
    QTemporaryDir dir;
    const QString hex = dir.filePath(QStringLiteral("app.hex"));
    QFile file(hex);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("123456789") == 9);
    file.close();

    ISP_thread job;
    job.filePath = hex;
    job.portName = QStringLiteral("/dev/ttyACM3");
    job.newBoot = newBoot;
    int row = 0;
    FindPartById(0x0402FF25, row);
    QVERIFY(row > 0);
    job.partIndex = row;
    job.deviceType = 0xA05;
    job.uid0 = 0xA, job.uid1 = 0xB, job.uid2 = 0xC;
    job.lastResult = 0x1001;
    job.imageCrp = imageCrp;
    // The file the job read and converted; the one on the disk now is another.
    job.hexCrc32 = readAndConvertHex(hex).fileCrc32;
    job.hexSize = 9;
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("replaced") == 8);
    file.close();

    const JobLogEntry entry = jobLogEntryFor(job, chip);
    QCOMPARE(entry.hexCrc32, QStringLiteral("cbf43926"));  // the CRC-32 check value of "123456789"
    QCOMPARE(entry.hexSize, qint64(9));
    QCOMPARE(entry.link, QStringLiteral("/dev/ttyACM3"));
    QCOMPARE(entry.partId, partId);
    QCOMPARE(entry.uid, uid);
    QCOMPARE(entry.code, 0x1001);
    QCOMPARE(entry.resultText, QString::fromUtf8("HEX文件-检验错误"));
    QCOMPARE(entry.crp, crp);
}

// The result's code and text as the log (and the records, written from the same entry) keep
// them: the reason the job knows beside the code's text, as the error box shows it; a code
// without a text of its own (the question's Cancel) keeps what the window showed.
void JobLogTest::resultColumns_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("detail");  // the job's errorDetail
    QTest::addColumn<QString>("shown");   // the window's last stage text
    QTest::addColumn<QByteArray>("columns");
    QTest::newRow("failure with its reason")
        << int(ERR_LINK_OPEN_SERIAL) << QString::fromUtf8("串口/dev/ttyUSB9不存在") << QString()
        << QByteArray(",0x3000,通讯-打开串口错误：串口/dev/ttyUSB9不存在,");
    QTest::newRow("failure, nothing more known")
        << int(ERR_HEX_CHECKSUM) << QString() << QString() << QByteArray(",0x1001,HEX文件-检验错误,");
    QTest::newRow("the question's Cancel")
        << int(ERR_CHECK_QUESTION) << QString::fromUtf8("操作员在提问时选择了取消") << QString::fromUtf8("检测程序...错误")
        << QByteArray(",0x5004,检测程序...错误：操作员在提问时选择了取消,");
    QTest::newRow("cancelled on request")
        << int(JOB_CANCELLED) << QString() << QStringLiteral("cancelled: stopped by SIGINT or SIGTERM")
        << QByteArray(",cancelled,cancelled: stopped by SIGINT or SIGTERM,");
    QTest::newRow("success") << 0 << QString() << QString::fromUtf8("程序下载...成功")
                             << QByteArray(",0x0000,程序下载...成功,");
}

void JobLogTest::resultColumns()
{
    QFETCH(int, code);
    QFETCH(QString, detail);
    QFETCH(QString, shown);
    QFETCH(QByteArray, columns);
    ISP_thread job;
    job.lastResult = code;
    job.errorDetail = detail;
    JobLogEntry entry = jobLogEntryFor(job, QString());
    if (shown.isEmpty())
        QVERIFY(!entry.resultText.isEmpty());
    else
        entry.resultText = job.failureText(code, shown);
    const QByteArray line = JobLog::csvLine(entry);
    QVERIFY2(line.contains(columns), line.constData());
}

QTEST_GUILESS_MAIN(JobLogTest)
#include "test_job_log.moc"
