// Whole programming jobs through the job driver against the simulated chip: HEX file in,
// the chip's flash compared byte for byte with what the boot must find, and the boot's own
// verdict on it. Also the chips that no RAM loader serves, refused before their flash is erased.
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/job_stages/stage_fixture.h"

using namespace stagetest;

namespace {

// The new boot model's defaults: device type 4000A000, UID 01234567 89ABCDEF F8000001.
constexpr uint32_t NEW_BOOT_TYPE = 0x4000A000;
constexpr uint32_t UID0 = 0xF8000001, UID1 = 0x89ABCDEF, UID2 = 0x01234567;

struct RunCase {
    QString model;
    QStringList simArgs;
    bool net;
    uint32_t base;
    int imageSize;
    int slot;              // vector checksum slot; 0: a new-boot image
    QVariantMap database;  // device database flags (new boot only)
    int eraseType;
    int code;              // 0, or the code of the refusal
    QString area;          // flash dump holding the image
};

}  // namespace

Q_DECLARE_METATYPE(RunCase)

class ProgrammingRuns : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
};

void ProgrammingRuns::run_data()
{
    QTest::addColumn<RunCase>("c");
    const uint32_t bankA = 0x1A000000, bankB = 0x1B000000;
    QTest::newRow("LPC2148") << RunCase{"lpc2148", {}, false, 0, 10000, 0x14, {}, 0, 0, "flash"};
    QTest::newRow("LPC2378") << RunCase{"lpc2378", {}, false, 0, 70001, 0x14, {}, 0, 0, "flash"};
    QTest::newRow("LPC2220 external flash") << RunCase{"lpc2220", {}, false, 0, 9000, 0x14, {}, 0, 0, "external"};
    QTest::newRow("LPC4357 bank A") << RunCase{"lpc4357", {}, false, bankA, 20000, 0x1C, {}, 0, 0, "bankA"};
    QTest::newRow("LPC4357 bank B") << RunCase{"lpc4357", {}, false, bankB, 20000, 0x1C, {}, 0, 0, "bankB"};
    QTest::newRow("LPC2148 over the network") << RunCase{"lpc2148", {}, true, 0, 12288, 0x14, {}, 0, 0, "flash"};
    QTest::newRow("LPC2103 refused before erase") << RunCase{"lpc2103", {}, false, 0, 4000, 0x14, {}, 0, 0x4000, "flash"};
    QTest::newRow("LPC1768") << RunCase{"lpc1768", {}, false, 0, 70001, 0x1C, {}, 0, 0, "flash"};

    QTest::newRow("new boot, plain")
        << RunCase{"newboot", {}, false, bankA, 9001, 0,
                   {{"new_boot", true}, {"fast_cmd", false}, {"select_bank", false}, {"check_mark", false}},
                   1, 0, "bankA"};
    QTest::newRow("new boot, FAST switch and test mark")
        << RunCase{"newboot", {"--require-fast"}, false, bankA, 6002, 0,
                   {{"new_boot", true}, {"fast_cmd", true}, {"select_bank", false}, {"check_mark", true}},
                   1, 0, "bankA"};
    QTest::newRow("new boot, bank B selected")
        << RunCase{"newboot", {"--erase-type", "0", "--require-fast"}, false, bankB, 8192, 0,
                   {{"new_boot", true}, {"fast_cmd", true}, {"select_bank", true}, {"check_mark", true}},
                   0, 0, "bankB"};
    QTest::newRow("new boot over the network, bank B")
        << RunCase{"newboot", {"--erase-type", "0", "--require-fast"}, true, bankB, 7000, 0,
                   {{"new_boot", true}, {"fast_cmd", true}, {"select_bank", true}, {"check_mark", true}},
                   0, 0, "bankB"};
    QTest::newRow("new boot, bank A selected")
        << RunCase{"newboot", {"--erase-type", "0"}, false, bankA, 5000, 0,
                   {{"new_boot", true}, {"fast_cmd", false}, {"select_bank", true}, {"check_mark", false}},
                   0, 0, "bankA"};
}

void ProgrammingRuns::run()
{
    QFETCH(RunCase, c);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    const QString databasePath = dir.filePath("corvane.json");

    QByteArray image, expected;
    if (c.slot) {
        image = testImage(c.imageSize, uint32_t(c.imageSize));
        expected = withVectorChecksum(image, c.slot);
    } else {
        image = newBootImage(c.imageSize, NEW_BOOT_TYPE, 3);
        expected = stampedForNewBoot(image, UID0, UID1, UID2);
        QVERIFY(writeDeviceDatabase(databasePath, NEW_BOOT_TYPE, c.eraseType, "1A", c.database));
    }
    QVERIFY(writeHexFile(hexPath, c.base, image));

    SimChip sim;
    if (c.net) {
        if (!sim.startNet(c.model, c.simArgs))
            QSKIP(qPrintable("no network namespace for the simulator: " + sim.error()));
    } else {
        QVERIFY2(sim.startSerial(c.model, c.simArgs), qPrintable(sim.error()));
    }
    ISP_thread job;
    job.deviceDatabasePath = databasePath;
    traceWire(job, nullptr);
    QVERIFY(c.net ? job.setupNetJob(sim.address(), 48, hexPath) : job.setupSerialJob(sim.portPath(), 38400, hexPath));
    QSignalSpy finished(&job, &ISP_thread::ProgramFinished);
    QSignalSpy failed(&job, &ISP_thread::DialogMessage);
    job.start();
    QVERIFY(job.wait(60000));
    const QJsonObject report = sim.stop();
    const QByteArray flash = SimChip::flashDump(report, c.area);

    if (c.code != 0) {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), job.errorText(c.code));
        for (const QString &command : SimChip::commands(report))
            QVERIFY2(!command.startsWith("E ") && !command.startsWith("P "), qPrintable(command));
        QVERIFY(flash.count(char(0xFF)) != flash.size());  // the old firmware is still there
        return;
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.at(0).at(0).toString()));
    QCOMPARE(finished.count(), 1);
    QVERIFY(flash.size() >= expected.size());
    QCOMPARE(flash.left(expected.size()), expected);
    // A whole flash or bank was erased; the new boot's page erase (type 1) leaves what lies
    // beyond the image as it was.
    if (c.slot || c.eraseType == 0)
        QCOMPARE(flash.mid(expected.size()).count(char(0xFF)), flash.size() - expected.size());
    // The LPC43xx boot ROM starts bank A unless told otherwise ("S 1"), which a job does not
    // do: a bank B image is judged by its own vector checksum (compared above), not the boot's.
    if (c.area != "bankB" || !c.slot)
        QVERIFY(report.value("userCodeValid").toBool());
    if (!c.slot) {
        const QJsonObject newBoot = report.value("newBoot").toObject();
        QVERIFY2(newBoot.value("headerOk").toBool() && newBoot.value("crcOk").toBool(),
                 qPrintable(newBoot.value("problem").toString()));
    }
}

QTEST_GUILESS_MAIN(ProgrammingRuns)
#include "test_programming_runs.moc"
