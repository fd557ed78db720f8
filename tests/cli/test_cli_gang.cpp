// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli programming several simulated chips at once (a gang): one conversion of the HEX
// file, a job per chip, a summary line per chip and a total, exit 0 only when all succeeded.
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/sim_chip.h"

using namespace cli_images;

class CliGangTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneChipOfThreeFails();
    void jsonOnSerialLinks();
    void serialAndNetwork();

private:
    QTemporaryDir dir;
    QByteArray image;
    QString hex;
};

void CliGangTest::initTestCase()
{
    QVERIFY(dir.isValid());
    image = arm7Image(10000, 1212);
    hex = dir.filePath("gang.hex");
    QVERIFY(writeFile(hex, hexText(0, image)));
}

// The middle chip's flash fails to program its first block: that job fails with 0x6003
// while the two beside it program their chips completely.
void CliGangTest::oneChipOfThreeFails()
{
    const QList<QStringList> simArgs{{}, {"--fault", "fast-iap=1:9"}, {}};
    std::vector<std::unique_ptr<SimChip>> chips;
    QStringList args{hex};
    for (const QStringList &extra : simArgs) {
        chips.emplace_back(new SimChip);
        QVERIFY2(chips.back()->startSerial("lpc2148", extra), qPrintable(chips.back()->error()));
        args << "-p" << chips.back()->portPath();
    }
    const CliRun run = runCli(args, dir.path(), 120000);
    QVERIFY2(run.finished, run.describe());
    QCOMPARE(run.exitCode, 1);

    const QString failing = chips[1]->portPath();
    const QStringList lines = run.outText().trimmed().split('\n');
    QVERIFY2(lines.size() >= 4, run.describe());
    QVERIFY2(lines.last().startsWith("total: 2 of 3 chips ok | seconds: "), run.describe());
    for (int i = 0; i < 3; ++i) {
        const QString port = chips[size_t(i)]->portPath();
        const QString summary = lines.at(lines.size() - 4 + i);
        QVERIFY2(summary.startsWith("port: " + port + " | result: " + (i == 1 ? "failed 0x6003" : "ok")),
                 run.describe());
        // Every chip's stage lines carry its port.
        QVERIFY2(run.outText().contains("[" + port + "] 检测芯片..."), run.describe());
    }
    QVERIFY2(run.errText().contains("[" + failing + "] error 0x6003"), run.describe());

    for (int i = 0; i < 3; ++i) {
        const QByteArray flash = SimChip::flashDump(chips[size_t(i)]->stop(), "flash");
        if (i == 1)
            QVERIFY(flash.left(image.size()) != withLpc2xxxVectorChecksum(image));
        else
            QCOMPARE(flash.left(image.size()), withLpc2xxxVectorChecksum(image));
    }
}

// --json for a gang on serial links alone (it runs where no network namespace can be made):
// one array, one object per chip in the order of the options, each with its port and result.
void CliGangTest::jsonOnSerialLinks()
{
    SimChip good;
    SimChip failing;
    QVERIFY2(good.startSerial("lpc2148"), qPrintable(good.error()));
    QVERIFY2(failing.startSerial("lpc2148", {"--fault", "refuse=E:9"}), qPrintable(failing.error()));
    const CliRun run = runCli({"--json", "-p", failing.portPath(), "-p", good.portPath(), hex}, dir.path(), 120000);
    QVERIFY2(run.finished, run.describe());
    QCOMPARE(run.exitCode, 1);

    const QJsonArray results = QJsonDocument::fromJson(run.lastLine()).array();
    QVERIFY2(results.size() == 2, run.describe());
    const QJsonObject bad = results.at(0).toObject();
    const QJsonObject ok = results.at(1).toObject();
    QCOMPARE(bad.value("port").toString(), failing.portPath());
    QCOMPARE(bad.value("result").toString(), QStringLiteral("failed"));
    QCOMPARE(bad.value("code").toInt(), 0x7003);
    QCOMPARE(ok.value("port").toString(), good.portPath());
    QCOMPARE(ok.value("result").toString(), QStringLiteral("ok"));
    QCOMPARE(ok.value("bytes").toInt(), image.size());
    QCOMPARE(SimChip::flashDump(good.stop(), "flash").left(image.size()), withLpc2xxxVectorChecksum(image));
}

// A serial chip and one behind a network programmer in one gang, reported as a JSON array.
void CliGangTest::serialAndNetwork()
{
    SimChip serialChip;
    SimChip netChip;
    QVERIFY2(serialChip.startSerial("lpc2148"), qPrintable(serialChip.error()));
    if (!netChip.startNet("lpc2148"))
        SKIP_WITHOUT_NAMESPACE("no network namespace here: " + netChip.error());
    const CliRun run = runCli({"--json", "-n", netChip.address() + QStringLiteral(":%1").arg(netChip.netPort()), "-p", serialChip.portPath(), hex},
                              dir.path(), 120000);
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());

    const QJsonArray results = QJsonDocument::fromJson(run.lastLine()).array();
    QCOMPARE(results.size(), 2);
    QStringList ports;
    for (const QJsonValue &value : results) {
        const QJsonObject result = value.toObject();
        QCOMPARE(result.value("result").toString(), QStringLiteral("ok"));
        QCOMPARE(result.value("bytes").toInt(), image.size());
        ports << result.value("port").toString();
    }
    QCOMPARE(ports, (QStringList{serialChip.portPath(), netChip.address() + QStringLiteral(":%1").arg(netChip.netPort())}));
    for (SimChip *chip : {&serialChip, &netChip})
        QCOMPARE(SimChip::flashDump(chip->stop(), "flash").left(image.size()), withLpc2xxxVectorChecksum(image));
}

QTEST_NAMESPACE_MAIN(CliGangTest)
#include "test_cli_gang.moc"
