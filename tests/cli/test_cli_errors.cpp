// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli as a script sees it when no chip answers: wrong command lines (exit 2) told
// apart from failed jobs (exit 1 with the code in hexadecimal), and the --json and --quiet
// forms of a failure.
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/cli/cli_process.h"

class CliErrorsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void helpShowsExamples();
    void failedJobs_data();
    void failedJobs();
    void jsonFailureIsOneObjectOnStdout();
    void quietLeavesErrorAndSummary();
    void traceShowsProbes();
    void readerGoingAwayDoesNotEndTheJob();
    void portWithoutRightsNamesDialout();
    void englishOnRequest();

private:
    QTemporaryDir dir;
    QString hexPath;
    QString missingPath;
    QString loopback;  // a UDP target where only our own probes come back
};

void CliErrorsTest::initTestCase()
{
    QVERIFY(dir.isValid());
    hexPath = dir.filePath(QStringLiteral("app.hex"));
    QByteArray image(1024, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    QVERIFY(writeFile(hexPath, hexText(0, image)));
    missingPath = dir.filePath(QStringLiteral("missing.hex"));
    // A port of its own per test process, away from the programmer's 48.
    loopback = QStringLiteral("127.0.0.1:%1").arg(20000 + getpid() % 20000);
}

void CliErrorsTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("no link") << QStringList{"app.hex"} << "either a serial port";
    QTest::newRow("one port twice") << QStringList{"-p", "/dev/ttyUSB0", "-p", "/dev/ttyUSB0", "app.hex"}
                                    << "given twice";
    QTest::newRow("fast speed that is no number") << QStringList{"-p", "/dev/ttyUSB0", "--fast-baud", "fast", "a.hex"}
                                                  << "--fast-baud";
    QTest::newRow("erase that is neither all nor used")
        << QStringList{"-p", "/dev/ttyUSB0", "--erase", "some", "a.hex"} << "--erase takes all or used";
    QTest::newRow("two programmers on one UDP port")
        << QStringList{"-n", "10.0.0.1", "-n", "10.0.0.2:48", "app.hex"} << "UDP port 48";
    QTest::newRow("no file") << QStringList{"-p", "/dev/ttyUSB0"} << "no HEX file";
    QTest::newRow("two files") << QStringList{"-p", "/dev/ttyUSB0", "a.hex", "b.hex"} << "one HEX file";
    QTest::newRow("detect with a file") << QStringList{"--detect", "-p", "/dev/ttyUSB0", "a.hex"}
                                        << "takes no HEX file";
    QTest::newRow("read and verify at once")
        << QStringList{"-p", "/dev/ttyUSB0", "--read", "out.hex", "--verify-only", "a.hex"} << "each run alone";
    QTest::newRow("read with an image") << QStringList{"-p", "/dev/ttyUSB0", "--read", "out.hex", "a.hex"}
                                        << "take no image file";
    QTest::newRow("range without read") << QStringList{"-p", "/dev/ttyUSB0", "--range", "0:16", "a.hex"}
                                        << "--range goes with --read";
    QTest::newRow("empty range") << QStringList{"-p", "/dev/ttyUSB0", "--read", "o.bin", "--range", "0x100:0"}
                                 << "START:LENGTH";
    QTest::newRow("read of two chips") << QStringList{"-p", "/dev/ttyUSB0", "-p", "/dev/ttyUSB1", "--read", "o.hex"}
                                       << "one --port";
    QTest::newRow("address that is no number")
        << QStringList{"-p", "/dev/ttyUSB0", "--address", "0x1g", "a.bin"} << "--address takes";
    QTest::newRow("verify that would unlock")
        << QStringList{"-p", "/dev/ttyUSB0", "--verify-only", "--unlock-erase", "a.hex"} << "change nothing";
    QTest::newRow("bad address") << QStringList{"-n", "10.0.1", "a.hex"} << "not an IPv4 address";
    QTest::newRow("bad port number") << QStringList{"-n", "10.0.0.1:0", "a.hex"} << "not an IPv4 address";
    QTest::newRow("named database missing")
        << QStringList{"-p", "/dev/ttyUSB0", "--devices", "/nonexistent/devices.json", "a.hex"}
        << "device database";
    QTest::newRow("unknown option") << QStringList{"-p", "/dev/ttyUSB0", "--erase-all", "a.hex"}
                                    << "Unknown option";
    QTest::newRow("option without value") << QStringList{"a.hex", "--port"} << "Missing value";
    QTest::newRow("unknown language") << QStringList{"-p", "/dev/ttyUSB0", "--lang", "fr", "a.hex"}
                                      << "--lang takes zh or en";
}

// Nothing is opened and nothing goes to stdout, where a script reads results.
void CliErrorsTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    const CliRun run = runCli(args, dir.path());
    QVERIFY2(run.finished, run.describe());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.out.isEmpty(), run.describe());
    QVERIFY2(run.errText().contains(complaint), run.describe());
    QVERIFY2(run.errText().contains("--help"), run.describe());
}

void CliErrorsTest::helpShowsExamples()
{
    const CliRun run = runCli({"--help"});
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    for (const char *needle : {"--port", "--net", "--devices", "--confirm-id", "--detect", "--trace",
                               "--json", "--quiet", "Examples:", "Exit status"})
        QVERIFY2(run.outText().contains(needle), needle);
}

void CliErrorsTest::failedJobs_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failedStage");
    QTest::newRow("missing HEX file") << QStringList{"-p", "/dev/nonexistent-tty", "@missing"}
                                      << 0x1000 << "HEX文件-打开错误" << "文件转换...错误";
    QTest::newRow("serial port that does not open") << QStringList{"-p", "/dev/nonexistent-tty", "@hex"}
                                                    << 0x3000 << "通讯-打开串口错误" << "打开端口...错误";
    QTest::newRow("nobody answers on UDP") << QStringList{"-n", "@loopback", "@hex"}
                                           << 0x2000 << "检测-没有发现支持的设备" << "检测芯片...错误";
    QTest::newRow("detect only, port that does not open")
        << QStringList{"--detect", "-p", "/dev/nonexistent-tty"} << 0x3000 << "通讯-打开串口错误" << "";
    QTest::newRow("detect only, nobody answers on UDP")
        << QStringList{"--detect", "-n", "@loopback"} << 0x2000 << "检测-没有发现支持的设备" << "";
}

void CliErrorsTest::failedJobs()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, failedStage);
    args.replaceInStrings("@missing", missingPath);
    args.replaceInStrings("@hex", hexPath);
    args.replaceInStrings("@loopback", loopback);

    const CliRun run = runCli(args, dir.path());
    QVERIFY2(run.finished, run.describe());
    QCOMPARE(run.exitCode, 1);
    const QString hex = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    QVERIFY2(run.errText().contains(QStringLiteral("error %1: %2").arg(hex, text)), run.describe());
    QVERIFY2(run.lastLine().startsWith(QStringLiteral("result: failed %1 %2").arg(hex, text).toUtf8()),
             run.describe());
    if (!failedStage.isEmpty()) {
        const QStringList lines = run.outText().split('\n');
        QVERIFY2(lines.contains(failedStage), run.describe());
        // The stages after the failing one never started.
        QVERIFY2(!run.outText().contains("擦除芯片"), run.describe());
    }
}

void CliErrorsTest::jsonFailureIsOneObjectOnStdout()
{
    const CliRun run = runCli({"--json", "-p", "/dev/nonexistent-tty", hexPath}, dir.path());
    QVERIFY2(run.finished && run.exitCode == 1, run.describe());
    QCOMPARE(run.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, run.describe());
    QCOMPARE(json.value("result").toString(), QStringLiteral("failed"));
    QCOMPARE(json.value("mode").toString(), QStringLiteral("program"));
    QCOMPARE(json.value("code").toInt(), 0x3000);
    QCOMPARE(json.value("codeHex").toString(), QStringLiteral("0x3000"));
    // The code's text, then why the port would not open.
    QCOMPARE(json.value("message").toString(), QString::fromUtf8("通讯-打开串口错误：串口/dev/nonexistent-tty不存在"));
    QCOMPARE(json.value("stage").toString(), QStringLiteral("打开端口...错误"));
    QCOMPARE(json.value("bytes").toInt(), 0);
    QVERIFY(json.value("seconds").isDouble());
    // The stage messages went to stderr instead.
    QVERIFY2(run.errText().contains("打开端口..."), run.describe());
}

void CliErrorsTest::quietLeavesErrorAndSummary()
{
    const CliRun run = runCli({"-q", "-p", "/dev/nonexistent-tty", hexPath}, dir.path());
    QVERIFY2(run.finished && run.exitCode == 1, run.describe());
    QCOMPARE(run.out.count('\n'), 1);
    QVERIFY2(run.out.startsWith("result: failed 0x3000"), run.describe());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.errText().contains("error 0x3000"), run.describe());
}

// The probes and what came back, each stamped; the job's debug lines come with them.
void CliErrorsTest::traceShowsProbes()
{
    const CliRun run = runCli({"--trace", "-q", "-n", loopback, hexPath}, dir.path());
    QVERIFY2(run.finished && run.exitCode == 1, run.describe());
    const QString err = run.errText();
    QCOMPARE(err.count(QRegularExpression(QStringLiteral("(?m)^ +\\d+ ms > \\?$"))), 5);
    QVERIFY2(err.contains(QRegularExpression(QStringLiteral("(?m)^ +\\d+ ms < \\?$"))), run.describe());
    // The debug lines read as sentences, without quotes around the values.
    QVERIFY2(err.contains(QRegularExpression(QStringLiteral("(?m)^debug: hex base address: 0x0$"))),
             run.describe());
    QVERIFY2(err.contains(QRegularExpression(QStringLiteral("(?m)^debug: bin file length: 1024$"))),
             run.describe());
}

// A script that stops reading (`corvane-cli ... | head -c 1`) must not kill a job halfway;
// the job runs to its end and its exit status still tells the result. The reader is gone by
// the time the link has been closed (30 ms of line waits), when the summary is written.
void CliErrorsTest::readerGoingAwayDoesNotEndTheJob()
{
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {"-c", R"("$@" | head -c 1 >/dev/null; echo "${PIPESTATUS[0]}")", "bash",
                 QStringLiteral(CORVANE_CLI_PATH), "-p", "/dev/nonexistent-tty", hexPath});
    QVERIFY(shell.waitForFinished(60000));
    const QByteArray status = shell.readAllStandardOutput().trimmed();
    QVERIFY2(status == "1", "exit status " + status + " (141 means killed by SIGPIPE)\n"
                                + shell.readAllStandardError());
}

// A port that exists but that this user may not open: the usual Linux case of a user not in
// the dialout group. The operator is told so, with the group to join. A pty slave belongs to
// root and the tty group, so as root the tool runs as nobody; otherwise the pty is made ours
// to refuse.
void CliErrorsTest::portWithoutRightsNamesDialout()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString pty = QString::fromLocal8Bit(ptsname(master));

    QStringList command{QStringLiteral(CORVANE_CLI_PATH), "-p", pty, hexPath};
    QTemporaryDir shared;  // a copy of the tool and the file that nobody may read
    if (geteuid() == 0) {
        QVERIFY(shared.isValid());
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 0755) == 0);
        const QString tool = shared.filePath(QStringLiteral("corvane-cli"));
        const QString hex = shared.filePath(QStringLiteral("app.hex"));
        QVERIFY(QFile::copy(QStringLiteral(CORVANE_CLI_PATH), tool));
        QVERIFY(QFile::copy(hexPath, hex));
        QFile(hex).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
        command = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", tool, "-p", pty, hex};
        command.prepend(QStringLiteral("setpriv"));
    } else {
        QVERIFY(chmod(QFile::encodeName(pty).constData(), 0) == 0);
    }
    QProcess process;
    process.setWorkingDirectory(shared.isValid() ? shared.path() : dir.path());
    process.start(command.takeFirst(), command);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    ::close(master);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("error 0x3000: 通讯-打开串口错误")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("no permission to open %1").arg(pty)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("dialout")), qPrintable(err));
}

// These tests run on a Chinese system; --lang en turns the job's texts into English.
void CliErrorsTest::englishOnRequest()
{
    const CliRun run = runCli({"--lang", "en", "-p", "/dev/nonexistent-tty", hexPath}, dir.path());
    QVERIFY2(run.finished && run.exitCode == 1, run.describe());
    QVERIFY2(run.outText().split('\n').contains("Opening port...failed"), run.describe());
    QVERIFY2(run.errText().contains("error 0x3000: Communication-cannot open the serial port"),
             run.describe());
}

QTEST_GUILESS_MAIN(CliErrorsTest)
#include "test_cli_errors.moc"
