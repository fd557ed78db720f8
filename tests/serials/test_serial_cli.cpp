// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli with a serial plan against simulated chips: a gang takes a number per chip,
// four processes at once share one SQLite store without a duplicate or a gap, and --records
// answers which board got which number.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_chip.h"

using namespace cli_images;

namespace {

constexpr uint32_t kSerialAddress = 0x1000;

uint32_t serialInFlash(const QByteArray &flash)
{
    return newboot::wordAt(flash, int(kSerialAddress));
}

}  // namespace

class SerialCliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void gangTakesANumberPerChip();
    void fourProcessesShareOneStore();
    void passwordNeverShown();

private:
    QTemporaryDir dir;
    QString hex, plan;
};

void SerialCliTest::initTestCase()
{
    QVERIFY(dir.isValid());
    hex = dir.filePath("app.hex");
    QVERIFY(writeFile(hex, hexText(0, cli_images::arm7Image(6000, 2323))));
    plan = dir.filePath("serial.ini");
    QVERIFY(writeFile(plan, "[Serial]\nADDRESS=0x1000\nFORMAT=u32le\nFIRST=1000\nSTEP=1\nLAST=1999\n"));
}

void SerialCliTest::gangTakesANumberPerChip()
{
    const QString store = dir.filePath("gang.db");
    std::vector<std::unique_ptr<SimChip>> chips;
    QStringList args{hex, "--serial-plan", plan, "--store", store, "--bench", "line 4", "--json"};
    for (int i = 0; i < 3; ++i) {
        chips.emplace_back(new SimChip);
        QVERIFY2(chips.back()->startSerial("lpc2148"), qPrintable(chips.back()->error()));
        args << "-p" << chips.back()->portPath();
    }
    const CliRun run = runCli(args, dir.path(), 120000);
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    const QJsonArray results = QJsonDocument::fromJson(run.lastLine()).array();
    QCOMPARE(results.size(), 3);
    QSet<qint64> numbers;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject result = results.at(i).toObject();
        const qint64 serial = qint64(result.value("serial").toDouble());
        QCOMPARE(result.value("serialState").toString(), QStringLiteral("committed"));
        QCOMPARE(result.value("serialText").toString(), QString::number(serial));
        numbers << serial;
        // Each chip holds the number its summary names.
        const QByteArray flash = SimChip::flashDump(chips[size_t(i)]->stop(), "flash");
        QCOMPARE(qint64(serialInFlash(flash)), serial);
        QCOMPARE(result.value("port").toString(), chips[size_t(i)]->portPath());
    }
    QCOMPARE(numbers, (QSet<qint64>{1000, 1001, 1002}));

    // Which board got 1001: one record, with its link, image and bench.
    const CliRun records = runCli({"--records", "--serial", "1001", "--store", store, "--json"}, dir.path());
    QVERIFY2(records.finished && records.exitCode == 0, records.describe());
    const QJsonArray rows = QJsonDocument::fromJson(records.lastLine()).array();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.at(0).toObject();
    QCOMPARE(row.value("serial").toDouble(), 1001.0);
    QCOMPARE(row.value("hex_file").toString(), hex);
    QCOMPARE(row.value("bench").toString(), QStringLiteral("line 4"));
    QCOMPARE(row.value("result_code").toString(), QStringLiteral("0x0000"));
    QCOMPARE(row.value("part_id").toString(), QStringLiteral("0x0402ff25"));
    QVERIFY(!row.value("user").toString().isEmpty());
    QCOMPARE(row.value("crp").toString(), QStringLiteral("none"));
    // CSV: the job log's columns, then the store's own.
    const CliRun csv = runCli({"--records", "--since", "2000-01-01", "--store", store}, dir.path());
    QVERIFY2(csv.finished && csv.exitCode == 0, csv.describe());
    const QStringList lines = csv.outText().trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].endsWith(",count,crp,serial,serial_text,bench,user,store_time"), qPrintable(lines[0]));
}

// Four processes at once, each with its chip, twice over: eight numbers, none twice, none lost.
void SerialCliTest::fourProcessesShareOneStore()
{
    const QString store = dir.filePath("shared.db");
    QList<qint64> numbers;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<SimChip>> chips;
        std::vector<std::unique_ptr<QProcess>> tools;
        for (int i = 0; i < 4; ++i) {
            chips.emplace_back(new SimChip);
            QVERIFY2(chips.back()->startSerial("lpc2148"), qPrintable(chips.back()->error()));
        }
        for (int i = 0; i < 4; ++i) {
            tools.emplace_back(new QProcess);
            tools.back()->setWorkingDirectory(dir.path());
            tools.back()->start(CORVANE_CLI_PATH, {hex, "-p", chips[size_t(i)]->portPath(), "--serial-plan", plan,
                                                   "--store", store, "--json", "-q"});
        }
        for (int i = 0; i < 4; ++i) {
            QProcess &tool = *tools[size_t(i)];
            QVERIFY(tool.waitForFinished(120000));
            const QByteArray out = tool.readAllStandardOutput();
            QVERIFY2(tool.exitCode() == 0, out + tool.readAllStandardError());
            const qint64 serial = qint64(QJsonDocument::fromJson(out.trimmed().split('\n').last())
                                             .object().value("serial").toDouble());
            QCOMPARE(qint64(serialInFlash(SimChip::flashDump(chips[size_t(i)]->stop(), "flash"))), serial);
            numbers << serial;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<qint64>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}));
}

void SerialCliTest::passwordNeverShown()
{
    const CliRun run = runCli({"--records", "--store", "postgresql://line:s3cret@db/records"}, dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(!(run.out + run.err).contains("s3cret"), run.describe());
    QVERIFY2(run.errText().contains("postgresql://line:***@db/records"), run.describe());
}

QTEST_GUILESS_MAIN(SerialCliTest)
#include "test_serial_cli.moc"
