// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli through the network programmer (UDP port 48) to the simulated chip: a ROM
// bootloader job, new-boot jobs with the old-ID question refused and confirmed, and
// detection alone. Each simulator runs in a network namespace of its own.
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/cli_sim_run.h"

using namespace cli_images;

namespace {

// The simulator's --device-type, the database entry and the platform word of the image are all
// made from this one value, so the three agree.
constexpr uint32_t kDeviceType = 0x4000A000;
// The chip's UID words; uid0's top five bits are the ID it carries now: 0x2A3B4C5D >> 27 = 5.
constexpr uint32_t kUid0 = 0x2A3B4C5D, kUid1 = 0x89ABCDEF, kUid2 = 0x01234567;
// The same words as kUid0 to kUid2, written out a second time: the simulator gets this string,
// while the expected image is stamped from the constants. Change both together.
const QString kUidArgument = QStringLiteral("0123456789ABCDEF2A3B4C5D");  // uid2 uid1 uid0
constexpr int kNewBootSize = 0x1800;

// Start step shared by both new-boot tests. The device type goes over as hex digits without a 0x
// prefix, here 4000a000.
bool startNewBoot(SimChip &chip)
{
    return chip.startNet("newboot", {"--device-type", QString::number(kDeviceType, 16), "--uid", kUidArgument});
}

}  // namespace

// The tests share only the directory and the database written by initTestCase, which Qt Test runs
// first. Each test or data row starts its own simulator through runAgainstSim, so no flash
// contents carry over.
class CliNetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void programsLpc2148();
    void newBootQuestion_data();
    void newBootQuestion();
    void detectOnlyNewBoot();

private:

    QTemporaryDir dir;
    QString devices;
};

void CliNetTest::initTestCase()
{
    QVERIFY(dir.isValid());
    devices = dir.filePath("devices.json");
    // The new-boot tests look for the name Demo at the end of the reported chip.
    QVERIFY(writeFile(devices, deviceDatabase(kDeviceType, "Demo")));
}


void CliNetTest::programsLpc2148()
{
    const QByteArray image = arm7Image(5000, 48);
    const QString hex = dir.filePath("arm.hex");
    QVERIFY(writeFile(hex, hexText(0, image)));
    // The arguments come from a callback because -n needs the address of this simulator.
    const SimRun sim = runAgainstSim(
        [](SimChip &chip) { return chip.startNet("lpc2148"); },
        [&](const SimChip &chip) { return QStringList{"-n", netTarget(chip), hex}; }, dir.path());
    // This has to come before the checks: without a simulator there is no run to judge.
    if (!sim.started)
        SKIP_WITHOUT_NAMESPACE("no network namespace here: " + sim.why);
    const CliRun &run = sim.run;
    const QJsonObject &report = sim.report;
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    QVERIFY2(run.lastLine().startsWith("result: ok | chip: LPC2148"), run.describe());
    // The flash holds the image with its vector checksum filled in, so the bytes of the HEX file
    // alone would not match.
    QCOMPARE(SimChip::flashDump(report, "flash").left(image.size()), withLpc2xxxVectorChecksum(image));
}

// The chip carries ID 5. An image that gives it ID 5 goes through without a question; one
// that gives it 6 asks, and the answer comes from --confirm-id.
void CliNetTest::newBootQuestion_data()
{
    QTest::addColumn<int>("imageId");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("asked");
    // True when nothing was asked or the answer was yes: ID 5 without --confirm-id passes, ID 6
    // needs it.
    QTest::addColumn<bool>("programmed");
    QTest::newRow("same ID, no question") << 5 << false << false << true;
    QTest::newRow("other ID, refused by default") << 6 << false << true << false;
    QTest::newRow("other ID, confirmed") << 6 << true << true << true;
}

void CliNetTest::newBootQuestion()
{
    QFETCH(int, imageId);
    QFETCH(bool, confirm);
    QFETCH(bool, asked);
    QFETCH(bool, programmed);
    const QByteArray image = newboot::newBootImage(kNewBootSize, newboot::platformWordFor(kDeviceType, unsigned(imageId)),
                                                    4000 + uint32_t(imageId));
    // Both rows with ID 6 write newboot6.hex, built from the same arguments.
    const QString hex = dir.filePath(QStringLiteral("newboot%1.hex").arg(imageId));
    QVERIFY(writeFile(hex, hexText(0x1A000000, image)));

    const SimRun sim = runAgainstSim(startNewBoot, [&](const SimChip &chip) {
        QStringList args{"--json", "-n", netTarget(chip), "-d", devices, hex};
        if (confirm)
            args.prepend("--confirm-id");
        return args;
    }, dir.path());
    if (!sim.started)
        SKIP_WITHOUT_NAMESPACE("no network namespace here: " + sim.why);
    const CliRun &run = sim.run;
    const QJsonObject &report = sim.report;
    QVERIFY2(run.finished, run.describe());
    const QJsonObject json = run.json();

    // Checked both ways: a question for ID 5 fails the test just as a missing one for ID 6 does.
    QVERIFY2(json.contains("question") == asked, run.describe());
    if (asked) {
        // The operator's question carries the chip's uid0 as the old ID.
        QVERIFY2(json.value("question").toString().endsWith("0x2A3B4C5D"), run.describe());
        QCOMPARE(json.value("answer").toString(), confirm ? QStringLiteral("confirmed") : QStringLiteral("refused"));
    }
    const QStringList commands = SimChip::commands(report);
    // A refusal must end the job before the chip is touched, so no E command may appear in the
    // simulator's log. The flash checks below apply only to a programmed chip.
    if (!programmed) {
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(json.value("code").toInt(), 0x5004);
        QVERIFY2(run.err.contains("error 0x5004"), run.describe());
        QVERIFY2(!commands.contains("E"), qPrintable(commands.join(", ")));
        return;
    }
    QVERIFY2(run.exitCode == 0, run.describe());
    QCOMPARE(json.value("result").toString(), QStringLiteral("ok"));
    QVERIFY2(json.value("chip").toString().endsWith("Demo"), run.describe());
    // The image is stamped with the chip's UID words before it is written, so size and contents
    // are compared with the stamped copy.
    const QByteArray stamped = newboot::stampedForNewBoot(image, kUid0, kUid1, kUid2);
    QCOMPARE(json.value("bytes").toInt(), stamped.size());
    const QJsonObject newBoot = report.value("newBoot").toObject();
    // The simulator's own verdict on header and CRC, apart from the byte comparison below.
    QVERIFY2(newBoot.value("headerOk").toBool() && newBoot.value("crcOk").toBool(),
             QJsonDocument(newBoot).toJson());
    QCOMPARE(SimChip::flashDump(report, "bankA").left(stamped.size()), stamped);
}

// No HEX file is passed, as --detect refuses one, but the database is still needed to name the
// chip.
void CliNetTest::detectOnlyNewBoot()
{
    const SimRun sim = runAgainstSim(startNewBoot, [&](const SimChip &chip) {
        return QStringList{"--detect", "-n", netTarget(chip), "-d", devices};
    }, dir.path());
    if (!sim.started)
        SKIP_WITHOUT_NAMESPACE("no network namespace here: " + sim.why);
    const CliRun &run = sim.run;
    const QJsonObject &report = sim.report;
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    // With (?m) the anchors match at each line, so the chip line may stand anywhere in the output.
    QVERIFY2(run.outText().contains(QRegularExpression("(?m)^chip: .*Demo$")), run.describe());
    // Identification only: no erase, no fast download.
    QCOMPARE(SimChip::commands(report), QStringList({"WhoAreYou", "UID"}));
}

QTEST_NAMESPACE_MAIN(CliNetTest)
#include "test_cli_net.moc"
