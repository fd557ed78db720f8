// SPDX-License-Identifier: GPL-2.0-or-later
// Code read protection in whole jobs against the simulated chip, on an ARM7 (CRP word at
// 0x1FC) and a Cortex-M model (0x2FC): images with each level written or refused before anything
// is erased, protected chips left alone or erased and programmed as blank ones, and a CRP3 chip
// that never answers.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "job/error_codes.h"
#include "parts/read_protection.h"
#include "tests/job_stages/stage_fixture.h"

using namespace stagetest;

namespace {

struct CrpCase {
    QString model;
    QStringList simArgs;   // a protected chip: --crp LEVEL
    uint32_t imageWord;    // the image's word at the CRP address; 0: the filler's own bytes
    bool allowLock;
    bool unlockErase;
    int code;              // the job's result
    QString imageLevel;    // as the job reads the image; empty: the check stage never ran
    QString activeAfter;   // the level the chip took at its last reset (successful jobs)
    int imageSize = 12000;
};

int crpOffset(const QString &model)
{
    return model == "lpc2148" ? 0x1FC : 0x2FC;
}

int checksumSlot(const QString &model)
{
    return model == "lpc2148" ? 0x14 : 0x1C;
}

bool sentAny(const QStringList &commands, const QStringList &prefixes)
{
    for (const QString &command : commands)
        for (const QString &prefix : prefixes)
            if (command.startsWith(prefix))
                return true;
    return false;
}

// A protected chip whose ROM answers the detection's Compare (an older LPC21xx/22xx ROM with a
// single protection level): the protection shows first when a later command is refused.
struct LateCase {
    QString model;
    QStringList simArgs;
    uint32_t base;       // the image's address
    int size;
    bool eraseUsedOnly;  // ERASE=used
    bool unlockErase;
    QString refused;     // the command the ROM refuses with 19 (the job's last one when it fails)
    int code;
};

}  // namespace

Q_DECLARE_METATYPE(CrpCase)
Q_DECLARE_METATYPE(LateCase)

class ReadProtectionRuns : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void unlockClearsEveryBank_data();
    void unlockClearsEveryBank();
    void lateRefusal_data();
    void lateRefusal();
    void crp3ChipNeverAnswers();
};

void ReadProtectionRuns::run_data()
{
    QTest::addColumn<CrpCase>("c");
    const QStringList resetOnOpen{"--reset-on-open"};
    // Images: written with CRP1/CRP2 and the chip protected after its restart; CRP3/NO_ISP
    // refused unless allowed.
    QTest::newRow("LPC2148, CRP1 image") << CrpCase{"lpc2148", {}, CRP1_WORD, false, false, 0, "CRP1", "CRP1"};
    QTest::newRow("LPC1768, CRP1 image") << CrpCase{"lpc1768", {}, CRP1_WORD, false, false, 0, "CRP1", "CRP1"};
    QTest::newRow("LPC2148, CRP2 image") << CrpCase{"lpc2148", {}, CRP2_WORD, false, false, 0, "CRP2", "CRP2"};
    QTest::newRow("LPC1768, CRP2 image") << CrpCase{"lpc1768", {}, CRP2_WORD, false, false, 0, "CRP2", "CRP2"};
    QTest::newRow("LPC2148, CRP3 image refused")
        << CrpCase{"lpc2148", {}, CRP3_WORD, false, false, ERR_CHECK_LOCKS_CHIP, "CRP3", ""};
    QTest::newRow("LPC1768, CRP3 image refused")
        << CrpCase{"lpc1768", {}, CRP3_WORD, false, false, ERR_CHECK_LOCKS_CHIP, "CRP3", ""};
    QTest::newRow("LPC1768, NO_ISP image refused")
        << CrpCase{"lpc1768", {}, NO_ISP_WORD, false, false, ERR_CHECK_LOCKS_CHIP, "NO_ISP", ""};
    QTest::newRow("LPC2148, CRP3 image allowed") << CrpCase{"lpc2148", {}, CRP3_WORD, true, false, 0, "CRP3", "CRP3"};
    QTest::newRow("LPC1768, CRP3 image allowed") << CrpCase{"lpc1768", {}, CRP3_WORD, true, false, 0, "CRP3", "CRP3"};
    QTest::newRow("LPC1768, NO_ISP image allowed")
        << CrpCase{"lpc1768", {}, NO_ISP_WORD, true, false, 0, "NO_ISP", "NO_ISP"};
    // An image that ends with the protection word still carries it.
    QTest::newRow("LPC2148, CRP3 image ending with the word refused")
        << CrpCase{"lpc2148", {}, CRP3_WORD, false, false, ERR_CHECK_LOCKS_CHIP, "CRP3", "", 0x200};
    QTest::newRow("LPC1768, NO_ISP image ending with the word refused")
        << CrpCase{"lpc1768", {}, NO_ISP_WORD, false, false, ERR_CHECK_LOCKS_CHIP, "NO_ISP", "", 0x300};
    // The ARM7 ROM has no NO_ISP level: the pattern is plain data there.
    QTest::newRow("LPC2148, NO_ISP word is data")
        << CrpCase{"lpc2148", {}, NO_ISP_WORD, false, false, 0, "none", "none"};
    QTest::newRow("LPC1768, image without CRP") << CrpCase{"lpc1768", {}, 0, false, false, 0, "none", "none"};
    // Protected chips: left as they are unless the full erase is allowed.
    QTest::newRow("LPC2148, CRP1 chip, no erase allowed")
        << CrpCase{"lpc2148", resetOnOpen + QStringList{"--crp", "crp1"}, 0, false, false, ERR_DETECT_PROTECTED, "", ""};
    QTest::newRow("LPC1768, CRP2 chip, no erase allowed")
        << CrpCase{"lpc1768", resetOnOpen + QStringList{"--crp", "crp2"}, 0, false, false, ERR_DETECT_PROTECTED, "", ""};
    QTest::newRow("LPC2148, CRP2 chip erased and programmed")
        << CrpCase{"lpc2148", resetOnOpen + QStringList{"--crp", "crp2"}, 0, false, true, 0, "none", "none"};
    QTest::newRow("LPC1768, CRP1 chip erased and programmed")
        << CrpCase{"lpc1768", resetOnOpen + QStringList{"--crp", "crp1"}, 0, false, true, 0, "none", "none"};
    // No RAM loader: the blank chip is written through the ROM's binary W.
    QTest::newRow("LPC812, CRP2 chip erased and programmed")
        << CrpCase{"lpc812", resetOnOpen + QStringList{"--crp", "crp2"}, 0, false, true, 0, "none", "none"};
}

void ReadProtectionRuns::run()
{
    QFETCH(CrpCase, c);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    QByteArray image = testImage(c.imageSize, 77);
    if (c.imageWord != 0)
        putWord(image, crpOffset(c.model), c.imageWord);
    QVERIFY(writeHexFile(hexPath, 0, image));

    SimChip fresh;
    QVERIFY2(fresh.startSerial(c.model, c.simArgs), qPrintable(fresh.error()));
    const QByteArray before = SimChip::flashDump(fresh.stop(), "flash");
    QVERIFY(!before.isEmpty());

    SimChip sim;
    QVERIFY2(sim.startSerial(c.model, c.simArgs), qPrintable(sim.error()));
    ISP_thread job;
    traceWire(job, nullptr);
    job.allowLock = c.allowLock;
    job.unlockErase = c.unlockErase;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    job.start();
    QVERIFY(job.wait(60000));
    const QJsonObject report = sim.stop();
    const QByteArray flash = SimChip::flashDump(report, "flash");
    const QStringList commands = SimChip::commands(report);

    QCOMPARE(job.lastResult, c.code);
    QCOMPARE(job.imageCrp < 0 ? QString() : QString::fromLatin1(crpLevelName(CrpLevel(job.imageCrp))), c.imageLevel);
    if (c.code != 0) {
        // Refused before anything changed on the chip.
        QVERIFY2(!sentAny(commands, {"U ", "P ", "E ", "W ", "C ", "G "}), qPrintable(commands.join(" | ")));
        QCOMPARE(flash, before);
        return;
    }
    QByteArray wanted(before.size(), char(0xFF));
    wanted.replace(0, image.size(), withVectorChecksum(image, checksumSlot(c.model)));
    QCOMPARE(flash.size(), wanted.size());
    for (int i = 0; i < flash.size(); i += 4096)
        QVERIFY2(flash.mid(i, 4096) == wanted.mid(i, 4096), qPrintable(QString("flash differs at 0x%1").arg(i, 0, 16)));
    QVERIFY(report.value("userCodeValid").toBool());
    // Once the chip is open, a model with a RAM loader is written through it again.
    QCOMPARE(sentAny(commands, {"G "}), c.model != "lpc812");
    QCOMPARE(report.value("crp").toObject().value("active").toString(), c.activeAfter);
}

// LPC18xx/43xx: the unlock erase clears bank B as well, whose code the protection kept as
// unreadable as bank A's; a part whose flash is bank A only is unlocked with bank A alone.
void ReadProtectionRuns::unlockClearsEveryBank_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<bool>("bankB");
    const QStringList protectedChip{"--reset-on-open", "--crp", "crp2"};
    QTest::newRow("LPC4357, two banks") << "lpc4357" << protectedChip << true;
    QTest::newRow("LPC1857, two banks") << "lpc1857" << protectedChip << true;
    QTest::newRow("LPC1812/1822, bank A only") << "lpc1857" << protectedChip + QStringList{"--flash-config", "80"} << false;
}

void ReadProtectionRuns::unlockClearsEveryBank()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArgs);
    QFETCH(bool, bankB);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    const QByteArray image = testImage(12000, 78);
    QVERIFY(writeHexFile(hexPath, 0x1A000000, image));
    SimChip sim;
    QVERIFY2(sim.startSerial(model, simArgs), qPrintable(sim.error()));
    ISP_thread job;
    traceWire(job, nullptr);
    job.unlockErase = true;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    job.start();
    QVERIFY(job.wait(60000));
    const QJsonObject report = sim.stop();
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(SimChip::flashDump(report, "bankA").left(image.size()), withVectorChecksum(image, 0x1C));
    const QByteArray other = SimChip::flashDump(report, "bankB");
    QCOMPARE(other.isEmpty(), !bankB);
    QCOMPARE(other.count(char(0xFF)), other.size());  // erased, though the image is in bank A
    QCOMPARE(report.value("crp").toObject().value("active").toString(), QString("none"));
}

void ReadProtectionRuns::lateRefusal_data()
{
    QTest::addColumn<LateCase>("c");
    auto oldRom = [](const char *level) {
        return QStringList{"--reset-on-open", "--crp-allows-compare", "--crp", level};
    };
    // Each stage meets the refusal in turn: the erase of some sectors with sector 0 (CRP1),
    // the loader's W (CRP2 writes no RAM) and G (CRP1), the ROM path's C into sector 0 and,
    // for an image above sector 0, the verification's R.
    QTest::newRow("E of the used sectors") << LateCase{"lpc2148", oldRom("crp1"), 0, 9000, true, false, "E 0 2", ERR_DETECT_PROTECTED};
    QTest::newRow("loader W") << LateCase{"lpc2148", oldRom("crp2"), 0, 9000, false, false, "W ", ERR_DETECT_PROTECTED};
    QTest::newRow("loader G") << LateCase{"lpc2148", oldRom("crp1"), 0, 9000, false, false, "G ", ERR_DETECT_PROTECTED};
    QTest::newRow("ROM path C into sector 0")
        << LateCase{"lpc2103", oldRom("crp1"), 0, 9000, false, false, "C 0 ", ERR_DETECT_PROTECTED};
    QTest::newRow("ROM path R of the verification")
        << LateCase{"lpc2103", oldRom("crp1"), 0x4000, 4096, true, false, "R ", ERR_DETECT_PROTECTED};
    // Allowed to erase: the whole flash goes, the chip restarts and is programmed blank.
    QTest::newRow("loader W, erase allowed") << LateCase{"lpc2148", oldRom("crp2"), 0, 9000, false, true, "W ", 0};
    QTest::newRow("ROM path C, erase allowed") << LateCase{"lpc2103", oldRom("crp1"), 0, 9000, false, true, "C 0 ", 0};
}

void ReadProtectionRuns::lateRefusal()
{
    QFETCH(LateCase, c);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    const QByteArray image = testImage(c.size, 91);
    QVERIFY(writeHexFile(hexPath, c.base, image));

    SimChip sim;
    QVERIFY2(sim.startSerial(c.model, c.simArgs), qPrintable(sim.error()));
    ISP_thread job;
    traceWire(job, nullptr);
    job.unlockErase = c.unlockErase;
    job.eraseUsedOnly = c.eraseUsedOnly;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    job.start();
    QVERIFY(job.wait(60000));
    const QJsonObject report = sim.stop();
    const QStringList commands = SimChip::commands(report);
    QVERIFY2(sentAny(commands, {c.refused}), qPrintable(commands.join(" | ")));

    QCOMPARE(job.lastResult, c.code);
    if (c.code != 0) {
        // The job ends at the refusal (an echo setting put back aside), and as detection ends
        // on a protected chip.
        QStringList sent;
        for (const QString &command : commands)
            if (!command.startsWith("A "))
                sent << command;
        QVERIFY2(sent.last().startsWith(c.refused), qPrintable(commands.join(" | ")));
        QVERIFY(job.chipProtected);
        return;
    }
    // Unlocked once: every sector erased, the chip restarted, and the image programmed.
    QVERIFY(!job.chipProtected);
    const QByteArray flash = SimChip::flashDump(report, "flash");
    QCOMPARE(flash.mid(int(c.base), image.size()), c.base ? image : withVectorChecksum(image, 0x14));
    QVERIFY(report.value("userCodeValid").toBool());
    QCOMPARE(report.value("crp").toObject().value("active").toString(), QString("none"));
}

// CRP3 with valid code: the ROM never samples the ISP entry pin, so no probe is answered and
// the job ends in the probe's code once its probes are used up.
void ReadProtectionRuns::crp3ChipNeverAnswers()
{
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    QVERIFY(writeHexFile(hexPath, 0, testImage(4096, 5)));
    SimChip sim;
    QVERIFY2(sim.startSerial("lpc1768", {"--crp", "crp3"}), qPrintable(sim.error()));
    ISP_thread job;
    job.unlockErase = true;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    job.syncAttempts = 50;  // 20 ms each
    QElapsedTimer clock;
    clock.start();
    job.start();
    QVERIFY(job.wait(60000));
    QCOMPARE(job.lastResult, int(ERR_DETECT_NO_DEVICE));
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(SimChip::commands(sim.stop()).isEmpty());
}

QTEST_GUILESS_MAIN(ReadProtectionRuns)
#include "test_protected_chips.moc"
