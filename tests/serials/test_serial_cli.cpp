// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli with a serial plan against simulated chips: a gang takes a number per chip,
// four processes at once share one SQLite store without a duplicate or a gap, and --records
// answers which board got which number.
#include <QDir>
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
    void recordsReadOnlyAndFormulaSafe();
    void storeLocationRefused_data();
    void storeLocationRefused();

private:
    QTemporaryDir dir;
    QString hex, plan;
};

void SerialCliTest::initTestCase()
{
    QVERIFY(dir.isValid());
    hex = dir.filePath("app.hex");
    // The firmware reserves the number's place: erased bytes in its HEX file.
    QVERIFY(writeFile(hex, hexText(0, cli_images::arm7Image(6000, 2323).replace(int(kSerialAddress), 4,
                                                                                QByteArray(4, char(0xFF))))));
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

// --records reads: a store that is not there stays not there, a read-only one is read, and a
// bench name a spreadsheet would run shows as text.
void SerialCliTest::recordsReadOnlyAndFormulaSafe()
{
    const QString missing = dir.filePath("missing.db");
    const CliRun none = runCli({"--records", "--store", missing}, dir.path());
    QVERIFY2(none.finished && none.exitCode != 0 && none.errText().contains("does not exist"), none.describe());
    QVERIFY(!QFile::exists(missing));

    const QString store = dir.filePath("formula.db");
    SimChip chip;
    QVERIFY2(chip.startSerial("lpc2148"), qPrintable(chip.error()));
    const CliRun job = runCli({hex, "-p", chip.portPath(), "--serial-plan", plan, "--store", store,
                               "--bench", "=HYPERLINK(\"http://x\")", "--json"}, dir.path(), 120000);
    QVERIFY2(job.finished && job.exitCode == 0, job.describe());
    const QString readOnly = dir.filePath("read-only.db");
    QVERIFY(QFile::copy(store, readOnly));
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const CliRun csv = runCli({"--records", "--store", readOnly}, dir.path());
    QVERIFY2(csv.finished && csv.exitCode == 0, csv.describe());
    QVERIFY2(csv.out.contains(",\"'=HYPERLINK(\"\"http://x\"\")\","), csv.describe());
}

// Each is refused as a usage error, by a job and by --records, and its secret is in no output.
void SerialCliTest::storeLocationRefused_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("typo: scheme without //") << "postgresql:line:s3cret@db/records";
    QTest::newRow("key=value string") << "host=db dbname=records password=s3cret";
    QTest::newRow("password") << "postgresql://line:s3cret@db/records";
    QTest::newRow("encoded password") << "postgresql://line:%73%33cret@db/records";
    QTest::newRow("password with / and ?") << "postgresql://line:s3/c?ret@db/records";
    QTest::newRow("password with # and @") << "postgresql://line:s3#c@ret@db/records";
    QTest::newRow("password with space") << "postgresql://line:s3c ret@db/records";
    QTest::newRow("password parameter") << "postgres://line@db/records?password=s3cret";
}

void SerialCliTest::storeLocationRefused()
{
    QFETCH(QString, store);
    const QStringList secrets{"s3cret", "%73%33cret", "s3/c?ret", "s3#c@ret", "s3c ret"};
    for (const QStringList &args : {QStringList{"--records", "--store", store},
                                    QStringList{hex, "-p", "/dev/null", "--serial-plan", plan, "--store", store}}) {
        const CliRun run = runCli(args, dir.path());
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 2);
        for (const QString &secret : secrets)
            QVERIFY2(!(run.outText() + run.errText()).contains(secret), run.describe());
        QVERIFY2(run.errText().contains("postgresql://") || run.errText().contains("password file"), run.describe());
    }
    QVERIFY(QDir(dir.path()).entryList({"*record*", "*db=*", "*s3*"}).isEmpty());
}

QTEST_GUILESS_MAIN(SerialCliTest)
#include "test_serial_cli.moc"
