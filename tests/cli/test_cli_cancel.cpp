// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli stopped by a signal in the middle of a download on paced simulated chips: the
// first SIGINT or SIGTERM stops every job at its next exchange, releases the chips and ends
// with 130, and the job reads the same in --json, the job log and the records; a second
// signal ends the program at once.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <vector>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_chip.h"

using namespace cli_images;

namespace {

constexpr int kWaitMs = 60000;  // a bound for a broken tool, not a time the test expects

// corvane-cli running in the background, its output collected as it comes.
class RunningCli {
public:
    explicit RunningCli(const QStringList &args)
    {
        process.start(QStringLiteral(CORVANE_CLI_PATH), args);
        process.waitForStarted(10000);
    }
    ~RunningCli()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Waits until stdout (or stderr, where --json puts the progress) holds every one of texts;
    // false if the tool ends first or never says it.
    bool waitForOutput(const QStringList &texts, bool onStderr = false)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            out += process.readAllStandardOutput();
            err += process.readAllStandardError();
            const QString text = QString::fromUtf8(onStderr ? err : out);
            if (std::all_of(texts.begin(), texts.end(), [&](const QString &t) { return text.contains(t); }))
                return true;
            if (process.state() == QProcess::NotRunning || waited.elapsed() > kWaitMs)
                return false;
            process.waitForReadyRead(100);
        }
    }
    void signal(int number) { ::kill(pid_t(process.processId()), number); }
    // The exit status, or -1 when it did not end normally in time.
    int finish()
    {
        const bool ended = process.waitForFinished(kWaitMs);
        out += process.readAllStandardOutput();
        err += process.readAllStandardError();
        return ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
    QByteArray describe() const { return "--- stdout\n" + out + "--- stderr\n" + err; }

private:
    QProcess process;
    QByteArray out;
    QByteArray err;
};

// Fast-download blocks the simulated chip took, and whether the download reached its end.
int fastBlocks(const QJsonObject &report)
{
    return SimChip::commands(report).filter(QStringLiteral("fast block")).size();
}

}  // namespace

class CliCancelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firstSignalCancelsAndReleases_data();
    void firstSignalCancelsAndReleases();
    void secondSignalEndsAtOnce();
    void cancelledJobReadsTheSameEverywhere();

private:
    bool startChips(int count);
    QStringList portArgs() const;

    QTemporaryDir dir;
    QByteArray image;
    QString hex;
    std::vector<std::unique_ptr<SimChip>> chips;
};

void CliCancelTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // 16 fast-download blocks: about six seconds on a paced line at 115200 baud.
    image = arm7Image(64 * 1024, 130);
    hex = dir.filePath("cancel.hex");
    QVERIFY(writeFile(hex, hexText(0, image)));
}

bool CliCancelTest::startChips(int count)
{
    chips.clear();
    for (int i = 0; i < count; ++i) {
        chips.emplace_back(new SimChip);
        if (!chips.back()->startSerial("lpc2148", {"--pace"})) {
            qWarning() << chips.back()->error();
            return false;
        }
    }
    return true;
}

QStringList CliCancelTest::portArgs() const
{
    QStringList args;
    for (const auto &chip : chips)
        args << "-p" << chip->portPath();
    return args;
}

void CliCancelTest::firstSignalCancelsAndReleases_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("chipCount");
    QTest::newRow("SIGINT, one chip") << int(SIGINT) << 1;
    QTest::newRow("SIGTERM, a gang of two") << int(SIGTERM) << 2;
}

void CliCancelTest::firstSignalCancelsAndReleases()
{
    QFETCH(int, signalNumber);
    QFETCH(int, chipCount);
    QVERIFY(startChips(chipCount));
    const bool gang = chipCount > 1;

    RunningCli cli(QStringList{"--trace"} + portArgs() + QStringList{hex});
    // Every chip has taken its first fast-download blocks.
    QStringList started;
    for (const auto &chip : chips)
        started << (gang ? "[" + chip->portPath() + "] progress 10 %" : QStringLiteral("progress 10 %"));
    QVERIFY2(cli.waitForOutput(started), cli.describe());
    cli.signal(signalNumber);
    QCOMPARE(cli.finish(), 130);

    const QString err = cli.errText();
    const int cancelAt = err.indexOf("cancelling");
    QVERIFY2(cancelAt >= 0, cli.describe());
    const QStringList lines = cli.outText().trimmed().split('\n');
    for (int i = 0; i < chipCount; ++i) {
        const QString port = chips[size_t(i)]->portPath();
        const QString summary = gang ? "port: " + port + " | result: cancelled" : QStringLiteral("result: cancelled");
        QVERIFY2(lines.filter(summary).size() == 1, cli.describe());
        // After the request, each link went through the release sequence (DTR on with RTS
        // off: reset with the boot pin free) before it closed.
        const QString prefix = gang ? "[" + port + "] " : QString();
        const int dtrOn = err.indexOf(QRegularExpression(QRegularExpression::escape(prefix) + "\\s*\\d+ ms \\| DTR 1\n"), cancelAt);
        const int rtsOff = err.indexOf(QRegularExpression(QRegularExpression::escape(prefix) + "\\s*\\d+ ms \\| RTS 0\n"), dtrOn);
        const int dtrOff = err.indexOf(QRegularExpression(QRegularExpression::escape(prefix) + "\\s*\\d+ ms \\| DTR 0\n"), rtsOff);
        QVERIFY2(dtrOn > cancelAt && rtsOff > dtrOn && dtrOff > rtsOff, cli.describe());
    }
    // A cancelled stage is not reported as a failed one, and no error follows.
    QVERIFY2(!cli.outText().contains("程序下载...错误"), cli.describe());
    QVERIFY2(!err.contains("error 0x"), cli.describe());
    if (gang)
        QVERIFY2(lines.last().startsWith("total: 0 of 2 chips ok"), cli.describe());

    // The chips saw the download stop partway, never the end. A framed block goes out after
    // its progress line, so a request right after that line may come before its first bytes.
    for (const auto &chip : chips) {
        const QJsonObject report = chip->stop();
        const int blocks = fastBlocks(report);
        QVERIFY2(blocks < 16, qPrintable(QString::number(blocks)));
        QVERIFY(!SimChip::commands(report).contains("fast end"));
    }
}

// Two signals reach the program before it runs again (it is stopped meanwhile; two of the same
// kind would merge into one pending signal): the second ends it at once, without the release
// sequence or a result line.
void CliCancelTest::secondSignalEndsAtOnce()
{
    QVERIFY(startChips(1));
    RunningCli cli(QStringList{"--trace"} + portArgs() + QStringList{hex});
    QVERIFY2(cli.waitForOutput({"progress 10 %"}), cli.describe());
    cli.signal(SIGSTOP);
    cli.signal(SIGINT);
    cli.signal(SIGTERM);
    cli.signal(SIGCONT);
    QCOMPARE(cli.finish(), 130);
    QVERIFY2(cli.errText().contains("stopped at once"), cli.describe());
    QVERIFY2(!cli.outText().contains("result:"), cli.describe());
    // The boot sequence's RTS 0 only; the release would have cleared it once more.
    QCOMPARE(cli.errText().count(QRegularExpression("\\| RTS 0\n")), 1);
}

// What a script reads (--json), what the line keeps (the job log) and what the store keeps
// (--records, CSV and JSON) say one thing of a cancelled job: the result code "cancelled"
// and one text that says why and at which stage.
void CliCancelTest::cancelledJobReadsTheSameEverywhere()
{
    QVERIFY(startChips(1));
    const QString log = dir.filePath("cancel-log.csv");
    const QString store = dir.filePath("cancel.db");
    RunningCli cli(QStringList{"--json", "--log", log, "--store", store} + portArgs() + QStringList{hex});
    QVERIFY2(cli.waitForOutput({"progress 10 %"}, true), cli.describe());
    cli.signal(SIGINT);
    QCOMPARE(cli.finish(), 130);
    const QJsonObject json = QJsonDocument::fromJson(cli.outText().trimmed().toUtf8()).object();
    QCOMPARE(json.value("result").toString(), QStringLiteral("cancelled"));
    QCOMPARE(json.value("codeHex").toString(), QStringLiteral("cancelled"));
    const QString message = json.value("message").toString();
    QVERIFY2(message.startsWith("cancelled: stopped by SIGINT or SIGTERM at: "), qPrintable(message));

    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 2);  // the header and this job
    // result_code, then result_text (a text without a comma or a quote stays as it is).
    QVERIFY2(lines.last().contains(",cancelled," + message.toUtf8() + ','), lines.last().constData());

    QProcess records;
    records.start(QStringLiteral(CORVANE_CLI_PATH), {"--records", "--store", store, "--json"});
    QVERIFY(records.waitForFinished(kWaitMs));
    const QJsonArray rows = QJsonDocument::fromJson(records.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value("result_code").toString(), QStringLiteral("cancelled"));
    QCOMPARE(rows.first().toObject().value("result_text").toString(), message);
    chips.front()->stop();
}

QTEST_GUILESS_MAIN(CliCancelTest)
#include "test_cli_cancel.moc"
