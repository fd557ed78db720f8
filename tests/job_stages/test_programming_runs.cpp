// SPDX-License-Identifier: GPL-2.0-or-later
// Whole programming jobs through the job driver against the simulated chip: HEX file in,
// the chip's flash compared byte for byte with what the boot must find, and the boot's own
// verdict on it: through the RAM loaders, the ROM's own write commands and the new boot, at the
// flash start and above a bootloader, and images that do not fit refused before any erase.
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

#include "tests/job_stages/stage_fixture.h"
#include "tests/support/namespace_skip.h"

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
    int slot;              // vector checksum slot; 0: a new-boot image or one above the flash start
    QVariantMap database;  // device database flags (new boot only)
    int eraseType;
    int code;              // 0, or the code of the refusal
    QString area;          // flash dump holding the image
    // ROM bootloader parts: the bytes of the area the erase clears, [from, to); to 0: all.
    uint32_t erasedFrom;
    uint32_t erasedTo;
    QStringList mustSend;     // command lines (prefixes) the chip must have received
    QStringList mustNotSend;  // and those it must not
    int crystalKHz;
    int resends;              // checksums the chip answered RESEND
    QString bankHead = "1A";  // the device's "bank_head"; empty: none
    bool eraseUsedOnly = false;  // ERASE=used
    int lz4Blocks = -1;          // -1: a random image; else a compressible one, and whether
                                 // (1) or not (0) some of its blocks must go as LZ4
};

bool sentAny(const QStringList &commands, const QString &prefix)
{
    for (const QString &command : commands) {
        if (command.startsWith(prefix))
            return true;
    }
    return false;
}

}  // namespace

Q_DECLARE_METATYPE(RunCase)

class ProgrammingRuns : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
    void legacyClocks_data();
    void legacyClocks();
    void romWriteFails_data();
    void romWriteFails();
    void verifyCatches_data();
    void verifyCatches();
};

void ProgrammingRuns::run_data()
{
    QTest::addColumn<RunCase>("c");
    const uint32_t bankA = 0x1A000000, bankB = 0x1B000000;
    auto rom = [](const QString &model, uint32_t base, int size, int slot, const QString &area) {
        return RunCase{model, {}, false, base, size, slot, {}, 0, 0, area, 0, 0, {}, {}, 12000, 0};
    };
    // The RAM loaders and the fast download.
    QTest::newRow("LPC2148") << rom("lpc2148", 0, 10000, 0x14, "flash");
    QTest::newRow("LPC2378") << rom("lpc2378", 0, 70001, 0x14, "flash");
    QTest::newRow("LPC2220 external flash") << rom("lpc2220", 0, 9000, 0x14, "external");
    QTest::newRow("LPC4357 bank A") << rom("lpc4357", bankA, 20000, 0x1C, "bankA");
    QTest::newRow("LPC4357 bank B") << rom("lpc4357", bankB, 20000, 0x1C, "bankB");
    RunCase net = rom("lpc2148", 0, 12288, 0x14, "flash");
    net.net = true;
    QTest::newRow("LPC2148 over the network") << net;
    // Above a bootloader: only the sectors the image covers are erased, the rest stays.
    RunCase above = rom("lpc2148", 0x8000, 10000, 0, "flash");
    above.erasedFrom = 0x8000;
    above.erasedTo = 0x10000;  // sector 8, 32 KiB
    above.mustSend = QStringList{"P 8 8", "E 8 8"};
    QTest::newRow("LPC2148 image at 0x8000") << above;
    // An image that ends on a sector boundary erases up to that sector and not the next one.
    RunCase boundary = rom("lpc2148", 0x8000, 32 * 1024, 0, "flash");
    boundary.erasedFrom = 0x8000;
    boundary.erasedTo = 0x10000;  // sector 8; sector 9 keeps the old firmware
    boundary.mustSend = QStringList{"P 8 8", "E 8 8"};
    QTest::newRow("LPC2148 image of sector 8 exactly") << boundary;
    RunCase flashEnd = rom("lpc2148", 0x78000, 20 * 1024, 0, "flash");
    flashEnd.erasedFrom = 0x78000;
    flashEnd.erasedTo = 500 * 1024;  // sectors 22 to 26, the last ones
    flashEnd.mustSend = QStringList{"P 22 26", "E 22 26"};
    QTest::newRow("LPC2148 image ending at the flash end") << flashEnd;
    RunCase pastEnd = rom("lpc2148", 500 * 1024 - 4096, 4100, 0, "flash");
    pastEnd.code = 0x5005;
    pastEnd.mustNotSend = QStringList{"U ", "P ", "E "};
    QTest::newRow("LPC2148 image past the end refused") << pastEnd;
    QTest::newRow("LPC1768 through its RAM loader") << rom("lpc1768", 0, 70001, 0x1C, "flash");
    QTest::newRow("LPC1343 through its RAM loader") << rom("lpc1343", 0, 20000, 0x1C, "flash");
    QTest::newRow("LPC1114 through its RAM loader") << rom("lpc1114", 0, 20000, 0x1C, "flash");
    // PLL0 locks only with FREF = crystal / N within 0.1-20 MHz: N 1 does not do for 25 MHz.
    RunCase crystal25 = rom("lpc1768", 0, 9000, 0x1C, "flash");
    crystal25.simArgs = QStringList{"--crystal-khz", "25000"};
    crystal25.crystalKHz = 25000;
    QTest::newRow("LPC1768, 25 MHz crystal") << crystal25;
    QTest::newRow("LPC1857 bank A, ISP on USART0") << rom("lpc1857", bankA, 20000, 0x1C, "bankA");
    // Siblings that share the first part ID word: the flash configuration word picks the part,
    // so only the sectors these banks have are prepared and erased.
    RunCase lpc4353 = rom("lpc4357", bankB, 20000, 0x1C, "bankB");
    lpc4353.simArgs = QStringList{"--flash-config", "44"};
    lpc4353.mustSend = QStringList{"P 0 10 1", "E 0 10 1"};
    QTest::newRow("LPC4353, 2 x 256 KiB, bank B") << lpc4353;
    RunCase lpc1825 = rom("lpc1857", bankA, 9000, 0x1C, "bankA");
    lpc1825.simArgs = QStringList{"--flash-config", "22"};
    lpc1825.mustSend = QStringList{"P 0 12 0", "E 0 12 0"};
    QTest::newRow("LPC1825, 2 x 384 KiB, bank A") << lpc1825;
    // The LPC43xx/18xx loader answers on the USART whose pins the ROM set up, whichever the boot pins chose.
    RunCase usart0 = rom("lpc4357", bankA, 9000, 0x1C, "bankA");
    usart0.simArgs = QStringList{"--isp-uart", "0"};
    QTest::newRow("LPC4357 bank A, ISP on USART0") << usart0;
    RunCase usart3 = rom("lpc1857", bankB, 9000, 0x1C, "bankB");
    usart3.simArgs = QStringList{"--isp-uart", "3"};
    QTest::newRow("LPC1857 bank B, ISP on USART3") << usart3;

    // The ROM's own write commands.
    RunCase rom2103 = rom("lpc2103", 0, 20000, 0x14, "flash");
    // 12 MHz: the ROM's UART divides the crystal to 57600 baud; 115200 is out of its reach.
    rom2103.mustSend = QStringList{"B 57600 1", "W 1073742336 4096", "C 0 1073742336 4096"};
    rom2103.mustNotSend = QStringList{"B 230400", "B 115200", "G "};
    QTest::newRow("LPC2103 through the ROM") << rom2103;
    // Images of exactly one piece and of the whole flash: no piece more, none less.
    QTest::newRow("LPC2103 through the ROM, one 4 KiB piece") << rom("lpc2103", 0, 4096, 0x14, "flash");
    QTest::newRow("LPC2103 through the ROM, the whole flash") << rom("lpc2103", 0, 32 * 1024, 0x14, "flash");
    RunCase fastCrystal = rom("lpc2103", 0, 9000, 0x14, "flash");
    fastCrystal.crystalKHz = 14746;
    fastCrystal.mustSend = QStringList{"14746", "B 230400 1"};
    QTest::newRow("LPC2103, 14.7456 MHz crystal: 230400 baud") << fastCrystal;
    // The LPC23xx/24xx ROM runs ISP on its internal RC through the PLL: 230400 whatever the
    // crystal. An LPC2364 (8 KiB local RAM) goes through the ROM's own write path.
    RunCase rom2364 = rom("lpc2378", 0, 9000, 0x14, "flash");
    rom2364.simArgs = QStringList{"--part-id", "1600F902"};
    rom2364.erasedTo = 0x20000;  // its 128 KiB; the LPC2378 model's flash goes on beyond
    rom2364.mustSend = QStringList{"12000", "B 230400 1", "W 1073742336 4096"};
    QTest::newRow("LPC2364, 12 MHz crystal: 230400 baud") << rom2364;
    RunCase resend = rom("lpc2103", 0, 5000, 0x14, "flash");
    resend.simArgs = QStringList{"--fault", "resend=2:3"};
    resend.resends = 2;
    QTest::newRow("LPC2103, RESEND answered") << resend;
    RunCase rom1110 = rom("lpc1110", 0, 3000, 0x1C, "flash");
    rom1110.mustSend = QStringList{"B 115200 1", "C 0 268435456 256"};
    QTest::newRow("LPC1110 through the ROM") << rom1110;
    RunCase baudRefused = rom("lpc1110", 0, 2000, 0x1C, "flash");
    baudRefused.simArgs = QStringList{"--fault", "refuse=B:17"};
    baudRefused.mustSend = QStringList{"B 115200 1", "C 0 268435456 256"};
    QTest::newRow("LPC1110, B refused: the sync speed stays") << baudRefused;
    // Whether the ROM echoes the host's OK/RESEND during R's data phase is not documented:
    // the read-back works with a ROM that does (the rows above: one that does not).
    for (const auto &[name, model, size, slot] :
         {std::tuple{"LPC2103", "lpc2103", 20000, 0x14}, std::tuple{"LPC1110", "lpc1110", 3000, 0x1C}}) {
        RunCase echoed = rom(model, 0, size, slot, "flash");
        echoed.simArgs = QStringList{"--echo-data-phase"};
        echoed.mustSend = QStringList{"A 0", "R ", "A 1"};
        QTest::newRow(qPrintable(QString("%1 through the ROM, R's answers echoed").arg(name))) << echoed;
    }
    RunCase rom812 = rom("lpc812", 0, 9000, 0x1C, "flash");
    rom812.mustSend = QStringList{"W 268436224 1024"};
    QTest::newRow("LPC812 through the ROM, binary data") << rom812;
    QTest::newRow("LPC812 through the ROM, one 1 KiB piece") << rom("lpc812", 0, 1024, 0x1C, "flash");
    QTest::newRow("LPC812 through the ROM, the whole flash") << rom("lpc812", 0, 16 * 1024, 0x1C, "flash");
    // The network programmer keeps its own line speed: a "B" would leave the chip at another.
    RunCase romNet = rom("lpc1110", 0, 3000, 0x1C, "flash");
    romNet.net = true;
    QTest::newRow("LPC1110 through the ROM over the network") << romNet;
    // S's whole answer (echo, "0", the CRC) comes as one datagram.
    RunCase rom812Net = rom("lpc812", 0, 5000, 0x1C, "flash");
    rom812Net.net = true;
    QTest::newRow("LPC812 through the ROM over the network") << rom812Net;
    RunCase above1768 = rom("lpc1768", 0x10000, 5000, 0, "flash");
    above1768.erasedFrom = 0x10000;
    above1768.erasedTo = 0x18000;  // sector 16, 32 KiB
    above1768.mustSend = QStringList{"E 16 16"};
    QTest::newRow("LPC1768 image at 0x10000") << above1768;
    RunCase romPastEnd = rom("lpc2103", 0, 32 * 1024 + 4, 0, "flash");
    romPastEnd.code = 0x5005;
    romPastEnd.mustNotSend = QStringList{"U ", "P ", "E "};
    QTest::newRow("LPC2103 image past the end refused") << romPastEnd;
    // A compressible image through each loader: LZ4 blocks decoded on the chip, the last 8 KiB
    // (random) raw; the LPC11xx loader has no room for the decoder and gets raw blocks.
    for (const auto &[name, model, base, slot, area] :
         {std::tuple{"LPC2148", "lpc2148", 0u, 0x14, "flash"}, std::tuple{"LPC1768", "lpc1768", 0u, 0x1C, "flash"},
          std::tuple{"LPC4357 bank A", "lpc4357", bankA, 0x1C, "bankA"},
          std::tuple{"LPC1114", "lpc1114", 0u, 0x1C, "flash"}}) {
        RunCase lz4 = rom(model, base, 30000, slot, area);
        lz4.lz4Blocks = QString(model) == "lpc1114" ? 0 : 1;
        QTest::newRow(qPrintable(QString("%1, compressible image").arg(name))) << lz4;
    }
    // ERASE=used at the flash start: the sectors the image covers, the vector checksum all the
    // same, through a RAM loader, a bank of a two-bank part and the ROM's own write.
    auto usedOnly = [&rom](const QString &model, uint32_t base, int size, int slot, const QString &area,
                           uint32_t erasedTo, const QString &erase) {
        RunCase c = rom(model, base, size, slot, area);
        c.eraseUsedOnly = true;
        c.erasedTo = erasedTo;
        c.mustSend = QStringList{erase};
        return c;
    };
    QTest::newRow("LPC1768, ERASE=used") << usedOnly("lpc1768", 0, 70001, 0x1C, "flash", 0x18000, "E 0 16");
    QTest::newRow("LPC4357 bank B, ERASE=used") << usedOnly("lpc4357", bankB, 20000, 0x1C, "bankB", 0x6000, "E 0 2 1");
    QTest::newRow("LPC2103 through the ROM, ERASE=used") << usedOnly("lpc2103", 0, 9000, 0x14, "flash", 0x3000, "E 0 2");

    auto newBoot = [](const QStringList &args, bool net, uint32_t base, int size, const QVariantMap &flags,
                      int eraseType, const QString &area) {
        return RunCase{"newboot", args, net, base, size, 0, flags, eraseType, 0, area, 0, 0, {}, {}, 12000, 0};
    };
    QTest::newRow("new boot, plain")
        << newBoot({}, false, bankA, 9001,
                   {{"new_boot", true}, {"fast_cmd", false}, {"select_bank", false}, {"check_mark", false}}, 1,
                   "bankA");
    QTest::newRow("new boot, FAST switch and test mark")
        << newBoot({"--require-fast"}, false, bankA, 6002,
                   {{"new_boot", true}, {"fast_cmd", true}, {"select_bank", false}, {"check_mark", true}}, 1,
                   "bankA");
    QTest::newRow("new boot, bank B selected")
        << newBoot({"--erase-type", "0", "--require-fast"}, false, bankB, 8192,
                   {{"new_boot", true}, {"fast_cmd", true}, {"select_bank", true}, {"check_mark", true}}, 0,
                   "bankB");
    QTest::newRow("new boot over the network, bank B")
        << newBoot({"--erase-type", "0", "--require-fast"}, true, bankB, 7000,
                   {{"new_boot", true}, {"fast_cmd", true}, {"select_bank", true}, {"check_mark", true}}, 0,
                   "bankB");
    // Without "bank_head" the erase and the bank command both take the first bank.
    RunCase noBankHead = newBoot({"--erase-type", "0"}, false, bankA, 5000,
                                 {{"new_boot", true}, {"fast_cmd", false}, {"select_bank", true}, {"check_mark", false}},
                                 0, "bankA");
    noBankHead.bankHead = QString();
    QTest::newRow("new boot, bank selected without bank_head") << noBankHead;
    QTest::newRow("new boot, bank A selected")
        << newBoot({"--erase-type", "0"}, false, bankA, 5000,
                   {{"new_boot", true}, {"fast_cmd", false}, {"select_bank", true}, {"check_mark", false}}, 0,
                   "bankA");
}

void ProgrammingRuns::run()
{
    QFETCH(RunCase, c);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    const QString databasePath = dir.filePath("corvane.json");
    const bool romBoot = c.model != "newboot";

    QByteArray image, expected;
    if (romBoot) {
        image = c.lz4Blocks >= 0 ? compressibleImage(c.imageSize, 5) : testImage(c.imageSize, uint32_t(c.imageSize));
        expected = c.slot ? withVectorChecksum(image, c.slot) : image;
    } else {
        image = newBootImage(c.imageSize, NEW_BOOT_TYPE, 3);
        expected = stampedForNewBoot(image, UID0, UID1, UID2);
        QVERIFY(writeDeviceDatabase(databasePath, NEW_BOOT_TYPE, c.eraseType, c.bankHead, c.database));
    }
    QVERIFY(writeHexFile(hexPath, c.base, image));

    // The flash as the chip starts with it (old firmware), for what must survive the job.
    QByteArray before;
    if (romBoot) {
        SimChip fresh;
        QVERIFY2(fresh.startSerial(c.model, c.simArgs), qPrintable(fresh.error()));
        before = SimChip::flashDump(fresh.stop(), c.area);
        QVERIFY(!before.isEmpty());
    }

    SimChip sim;
    if (c.net) {
        if (!sim.startNet(c.model, c.simArgs))
            SKIP_WITHOUT_NAMESPACE("no network namespace for the simulator: " + sim.error());
    } else {
        QVERIFY2(sim.startSerial(c.model, c.simArgs), qPrintable(sim.error()));
    }
    ISP_thread job;
    job.deviceDatabasePath = databasePath;
    job.crystalKHz = c.crystalKHz;
    job.eraseUsedOnly = c.eraseUsedOnly;
    traceWire(job, nullptr);
    QVERIFY(c.net ? job.setupNetJob(sim.address(), sim.netPort(), hexPath) : job.setupSerialJob(sim.portPath(), 38400, hexPath));
    // Five network probes of 20 ms are the bench's; a loaded test machine may answer later.
    job.syncAttempts = qMax(job.syncAttempts, 500);
    QSignalSpy finished(&job, &ISP_thread::ProgramFinished);
    QSignalSpy failed(&job, &ISP_thread::DialogMessage);
    job.start();
    QVERIFY(job.wait(60000));
    const QJsonObject report = sim.stop();
    const QByteArray flash = SimChip::flashDump(report, c.area);
    const QStringList commands = SimChip::commands(report);
    for (const QString &prefix : c.mustSend)
        QVERIFY2(sentAny(commands, prefix), qPrintable("never sent: " + prefix));
    for (const QString &prefix : c.mustNotSend)
        QVERIFY2(!sentAny(commands, prefix), qPrintable("sent: " + prefix));

    // A register access the chip's access rules forbid is a loader fault whatever the job's end.
    for (const QJsonValue &error : report.value("errors").toArray())
        QVERIFY2(!error.toString().contains(QRegularExpression("^(write to read-only|read of write-only) register")),
                 qPrintable(error.toString()));
    if (c.code != 0) {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), job.errorText(c.code));
        QCOMPARE(flash, before);
        return;
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.at(0).at(0).toString()));
    QCOMPARE(finished.count(), 1);
    bool lz4Sent = false;
    for (const QString &command : commands)
        lz4Sent = lz4Sent || command.contains(" framed lz4 ");
    if (c.lz4Blocks >= 0)
        QCOMPARE(lz4Sent, c.lz4Blocks == 1);
    // Every ROM-boot job read its flash back: through the loader's CRC, the ROM's S or R.
    if (romBoot)
        QVERIFY2(sentAny(commands, "fast crc") || sentAny(commands, "S ") || sentAny(commands, "R "),
                 "the flash was not verified");
    // Nothing a real chip would have suffered: RAM of the ISP firmware, flash lines twice, ...
    const QJsonArray errors = report.value("errors").toArray();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.at(0).toString()));
    int resends = 0;
    for (const QJsonValue &event : report.value("events").toArray())
        resends += event.toString().endsWith(" RESEND") ? 1 : 0;
    QCOMPARE(resends, c.resends);
    if (romBoot) {
        // What the flash must hold: the old contents, the erased area blank, the image on top.
        const uint32_t start = c.base - (c.area == "bankB" ? 0x1B000000 : c.area == "bankA" ? 0x1A000000 : 0);
        QByteArray wanted = before;
        const uint32_t to = c.erasedTo ? c.erasedTo : uint32_t(before.size());
        wanted.replace(int(c.erasedFrom), int(to - c.erasedFrom), QByteArray(int(to - c.erasedFrom), char(0xFF)));
        wanted.replace(int(start), expected.size(), expected);
        QCOMPARE(flash.size(), wanted.size());
        for (int i = 0; i < flash.size(); i += 4096)
            QVERIFY2(flash.mid(i, 4096) == wanted.mid(i, 4096), qPrintable(QString("flash differs at 0x%1").arg(i, 0, 16)));
    } else {
        QVERIFY(flash.size() >= expected.size());
        QCOMPARE(flash.left(expected.size()), expected);
        // The new boot's bank erase (type 0) clears the whole bank; its page erase (type 1)
        // leaves what lies beyond the image as it was.
        if (c.eraseType == 0)
            QCOMPARE(flash.mid(expected.size()).count(char(0xFF)), flash.size() - expected.size());
    }
    // The LPC43xx boot ROM starts bank A unless told otherwise ("S 1"), which a job does not
    // do: a bank B image is judged by its own vector checksum (compared above), not the boot's.
    // Above the flash start the old firmware's vectors decide, and they are not ours.
    if ((c.area != "bankB" || !romBoot) && (c.slot || !romBoot))
        QVERIFY(report.value("userCodeValid").toBool());
    if (!romBoot) {
        const QJsonObject newBootReport = report.value("newBoot").toObject();
        QVERIFY2(newBootReport.value("headerOk").toBool() && newBootReport.value("crcOk").toBool(),
                 qPrintable(newBootReport.value("problem").toString()));
    }
}

// Silicon that the part ID does not tell apart from its successor: the LPC2131/32/34/36/38
// without "/01", whose UART0 has no fractional divider (UM10120), answer the /01 parts' IDs;
// early LPC2368 silicon takes an Fcco up to 290 MHz only (ES_LPC2368). Whole jobs through the
// RAM loader at the start speed and at faster ones.
void ProgrammingRuns::legacyClocks_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("inUse");
    const QStringList lpc2138 = {"--part-id", "0002FF25", "--no-fdr"};
    QTest::newRow("LPC2138 without /01, 115200") << "lpc2148" << lpc2138 << 115200 << 115200;
    QTest::newRow("LPC2138 without /01, 921600") << "lpc2148" << lpc2138 << 921600 << 921600;
    // 1 Mbaud takes the fraction from 60 MHz: the line fails, and the next speed has none.
    QTest::newRow("LPC2138 without /01, 1000000 asked") << "lpc2148" << lpc2138 << 1000000 << 921600;
    const QStringList earlyLpc2368 = {"--fcco-max", "290"};
    QTest::newRow("LPC23xx, Fcco up to 290 MHz, 115200") << "lpc2378" << earlyLpc2368 << 115200 << 115200;
    QTest::newRow("LPC23xx, Fcco up to 290 MHz, 921600") << "lpc2378" << earlyLpc2368 << 921600 << 921600;
}

void ProgrammingRuns::legacyClocks()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArgs);
    QFETCH(int, asked);
    QFETCH(int, inUse);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    const QByteArray image = testImage(20000, 33);
    QVERIFY(writeHexFile(hexPath, 0, image));
    SimChip sim;
    QVERIFY2(sim.startSerial(model, simArgs), qPrintable(sim.error()));
    ISP_thread job;
    traceWire(job, nullptr);
    job.fastBaud = asked;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    job.start();
    QVERIFY(job.wait(60000));
    const QJsonObject report = sim.stop();
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(job.fastBaudInUse, inUse);
    QCOMPARE(SimChip::flashDump(report, "flash").left(image.size()), withVectorChecksum(image, 0x14));
    QVERIFY(report.value("userCodeValid").toBool());
    const QJsonArray errors = report.value("errors").toArray();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.at(0).toString()));
}

// A ROM write that fails ends with the refused ROM command's code (W, its data and C 0x7001, P
// 0x7002), and since the piece with the vector table goes last, the chip is left without a
// valid-looking program.
void ProgrammingRuns::romWriteFails_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("code");
    QTest::newRow("W refused") << "lpc2103" << QStringList{"--fault", "refuse=W:5"} << 0x7001;
    QTest::newRow("checksum refused three times") << "lpc2103" << QStringList{"--fault", "resend=3:2"} << 0x7001;
    // Commands 1 to 8 are the handshake, K, J, the protection probe M, U, and the erase's P and
    // E; then B with the unlock that confirms the new speed, W, P, C.
    QTest::newRow("P of the first piece refused") << "lpc2103" << QStringList{"--fault", "refuse=12:9"} << 0x7002;
    QTest::newRow("C refused") << "lpc2103" << QStringList{"--fault", "refuse=C:10"} << 0x7001;
    // Binary data have no checksum; the ROM's echo of them shows a byte garbled on its way in
    // (byte 600 lies in the first piece's data, after about 90 bytes of commands).
    QTest::newRow("LPC812, a data byte garbled: the echo differs")
        << "lpc812" << QStringList{"--fault", "corrupt-in=600"} << 0x7001;
}

void ProgrammingRuns::romWriteFails()
{
    QFETCH(QString, model);
    QFETCH(QStringList, faults);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    QVERIFY(writeHexFile(hexPath, 0, testImage(9000, 9)));
    SimChip sim;
    QVERIFY2(sim.startSerial(model, faults), qPrintable(sim.error()));
    ISP_thread job;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    QSignalSpy messages(&job, &ISP_thread::FindMessage);
    job.start();
    QVERIFY(job.wait(60000));
    const QByteArray flash = SimChip::flashDump(sim.stop(), "flash");
    QCOMPARE(job.lastResult, code);
    QVERIFY(messages.count() > 0);
    QCOMPARE(messages.last().at(0).toString(), QString::fromUtf8("程序下载...错误"));
    QCOMPARE(flash.left(4096), QByteArray(4096, char(0xFF)));
}

// A chip that loses or misplaces one copy into flash acknowledges every block; only the read-back
// of the finished flash finds it, with the first differing address, and nothing is called
// success. Blocks and pieces go from the image's end: copy 1 is the highest.
void ProgrammingRuns::verifyCatches_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("firstDifference");
    QTest::addColumn<QString>("readBack");  // the command that read the flash
    auto fault = [](const QString &f) { return QStringList{"--fault", f}; };
    // 10000 bytes: loader copies at 0x2000, then 0 and 0x1000 (the 8 KiB frame at 0 goes to
    // flash in two copies); ROM pieces of 4 KiB (LPC812: 1 KiB, the third at 0x1C00 lands on the
    // second's place at 0x2000; the tenth is the one at 0).
    QTest::newRow("RAM loader, block lost") << "lpc2148" << fault("flash-lost=3") << true << 0x8000 << qint64(0x1000) << "fast crc";
    QTest::newRow("RAM loader, block in the wrong sector")
        << "lpc1768" << fault("flash-misplaced=1") << true << 0x8000 << qint64(0x2000) << "fast crc";
    QTest::newRow("ROM R, piece lost") << "lpc2103" << fault("flash-lost=2") << true << 0x8000 << qint64(0x1000) << "R ";
    QTest::newRow("ROM R, piece lost, R's answers echoed")
        << "lpc2103" << fault("flash-lost=2") + QStringList{"--echo-data-phase"} << true << 0x8000 << qint64(0x1000) << "R ";
    // The piece at 0 is lost: the boot ROM window's 64 bytes are not read, the rest differs.
    QTest::newRow("ROM R, first piece lost") << "lpc2103" << fault("flash-lost=3") << true << 0x8000 << qint64(0x40) << "R ";
    QTest::newRow("ROM S, piece in the wrong sector")
        << "lpc812" << fault("flash-misplaced=3") << true << 0x8000 << qint64(0x1C00) << "S ";
    // The LPC8xx ROM shows the flash itself at 0 while ISP runs: the vector table is checked too.
    QTest::newRow("ROM S, first piece lost") << "lpc812" << fault("flash-lost=10") << true << 0x8000 << qint64(0) << "S ";
    // A chip whose protection refuses the read-back has not been verified: the protection's
    // code, not a success and not a read fault.
    QTest::newRow("ROM S refused for protection") << "lpc812" << fault("refuse=S:19") << true << 0x2006 << qint64(-1) << "S ";
    QTest::newRow("ROM R refused for protection") << "lpc2103" << fault("refuse=R:19") << true << 0x2006 << qint64(-1) << "R ";
    QTest::newRow("not verified: the lost block passes") << "lpc2148" << fault("flash-lost=2") << false << 0 << qint64(-1) << "";
}

void ProgrammingRuns::verifyCatches()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArgs);
    QFETCH(bool, verify);
    QFETCH(int, code);
    QFETCH(qint64, firstDifference);
    QFETCH(QString, readBack);
    QTemporaryDir dir;
    const QString hexPath = dir.filePath("image.hex");
    QVERIFY(writeHexFile(hexPath, 0, withVectorChecksum(testImage(10000, 21), model == "lpc2148" || model == "lpc2103" ? 0x14 : 0x1C)));
    SimChip sim;
    QVERIFY2(sim.startSerial(model, simArgs), qPrintable(sim.error()));
    ISP_thread job;
    job.verifyAfterWrite = verify;
    QVERIFY(job.setupSerialJob(sim.portPath(), 38400, hexPath));
    QSignalSpy finished(&job, &ISP_thread::ProgramFinished);
    QSignalSpy messages(&job, &ISP_thread::FindMessage);
    QSignalSpy failed(&job, &ISP_thread::DialogMessage);
    job.start();
    QVERIFY(job.wait(60000));
    const QStringList commands = SimChip::commands(sim.stop());
    QCOMPARE(job.lastResult, code);
    QCOMPARE(job.firstDifference, firstDifference);
    if (readBack.isEmpty()) {
        QVERIFY(!sentAny(commands, "fast crc"));
        QCOMPARE(finished.count(), 1);
        return;
    }
    QVERIFY(sentAny(commands, readBack));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(messages.last().at(0).toString(), QString::fromUtf8("校验...错误"));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), job.errorText(code));
}

QTEST_NAMESPACE_MAIN(ProgrammingRuns)
#include "test_programming_runs.moc"
