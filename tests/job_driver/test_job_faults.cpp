// SPDX-License-Identifier: GPL-2.0-or-later
// Every fault the simulated chip can inject, in a whole job: the code the job ends with, the
// stage that fails, and what is left in the flash. One table for both links; this program runs
// it over a pty (job_driver.faults_serial) or, built with FAULTS_OVER_UDP, through the network
// programmer in a network namespace of its own (job_driver.faults_udp, skipped where none can be
// made). Each row prints its figures (FAULT: ...) for docs/faults.md.
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "job/isp_thread.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/support/hex_text.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/new_boot_image.h"
#include "tests/support/sim_chip.h"

namespace {

#ifdef FAULTS_OVER_UDP
constexpr bool kNet = true;
#else
constexpr bool kNet = false;
#endif

// Three blocks of the fast download: offsets 0x2000, 0x1000 and 0 (block 1 is the one at 0x2000).
constexpr int kImageSize = 0x2800;
constexpr uint32_t kDeviceType = 0x4000A000;
constexpr uint32_t kUid0 = 0xF8000001, kUid1 = 0x89ABCDEF, kUid2 = 0x01234567;  // the model's default
const QString kNewBootUid = QStringLiteral("0123456789ABCDEFF8000001");

QByteArray withLpc2xxxVectorChecksum(QByteArray image)
{
    newboot::putWordAt(image, 0x14, 0);
    uint32_t sum = 0;
    for (int offset = 0; offset < 32; offset += 4)
        sum += newboot::wordAt(image, offset);
    newboot::putWordAt(image, 0x14, 0u - sum);
    return image;
}

// What the job left in the image's area of the flash.
QString flashState(const QByteArray &flash, const QByteArray &before, const QByteArray &expected)
{
    const int size = expected.size();
    if (flash.size() < size)
        return QStringLiteral("no dump");
    if (flash.left(size) == expected)
        return QStringLiteral("programmed");
    if (flash.left(size) == before.left(size))
        return QStringLiteral("untouched");
    // Blocks go from the top down; find the lowest 4 KiB block written as expected.
    int from = (size - 1) / 4096 * 4096;
    while (from >= 0 && flash.mid(from, size - from) == expected.mid(from))
        from -= 4096;
    from += 4096;
    if (flash.left(from) == QByteArray(from, char(0xFF)))
        return from >= size ? QStringLiteral("erased") : QStringLiteral("erased, written from 0x%1").arg(from, 0, 16);
    return QStringLiteral("other");
}

// The stage whose failure text the job showed, without its "...错误".
QString failedStage(const QStringList &entries)
{
    for (const QString &entry : entries)
        if (entry.startsWith("FindMessage ") && entry.endsWith(QString::fromUtf8("...错误")))
            return entry.mid(12).chopped(5);
    return QString();
}

}  // namespace

class JobFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fault_data();
    void fault();

private:
    QTemporaryDir dir;
    QString armHex, newBootHex;
    QByteArray armImage, newBootImage;
};

void JobFaults::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));  // corvane.json is read from the working directory
    QFile database("corvane.json");
    QVERIFY(database.open(QIODevice::WriteOnly));
    QVERIFY(database.write(R"({"devices": [{"device_type": "4000A000", "device_name": "Demo board",
                              "erase_type": 1, "bank_head": "1A000000", "fast_cmd": true}]})") > 0);
    database.close();
    armImage = newboot::fillerBytes(kImageSize, 31);
    armHex = dir.filePath("arm.hex");
    QVERIFY(writeHexFile(armHex, 0, armImage));
    newBootImage = newboot::newBootImage(kImageSize, newboot::platformWordFor(kDeviceType, 0), 32);
    newBootHex = dir.filePath("newboot.hex");
    QVERIFY(writeHexFile(newBootHex, 0x1A000000, newBootImage));
}

void JobFaults::fault_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("udpCode");  // where the network link ends otherwise
    QTest::addColumn<QString>("flash");

    const QString untouched = "untouched", erased = "erased", programmed = "programmed";
    auto row = [&](const char *name, const char *model, const QStringList &args, int code, const QString &flash,
                   int udpCode = -1) {
        QTest::newRow(name) << model << args << code << (udpCode < 0 ? code : udpCode) << flash;
    };
    auto fault = [](const char *f) { return QStringList{"--fault", f}; };

    // Bytes lost or garbled on the wire: the first answer to the probe, or the first probe.
    row("drop=1", "lpc2148", fault("drop=1"), 0, programmed);
    row("corrupt=1", "lpc2148", fault("corrupt=1"), 0, programmed);
    row("drop-in=1", "lpc2148", fault("drop-in=1"), 0, programmed);
    row("corrupt-in=1", "lpc2148", fault("corrupt-in=1"), 0, programmed);
    // Silence: from the start, and after the answer to the probe.
    row("silent-after=0", "lpc2148", fault("silent-after=0"), 0x2000, untouched);
    row("silent-after=14", "lpc2148", fault("silent-after=14"), 0x2001, untouched);
    // Our loaders take each block in one piece: silence anywhere in it is a time-out after
    // which the sync run finds no loader.
    row("fast-silent=2:header", "lpc2148", fault("fast-silent=2:header"), 0x6003, "erased, written from 0x2000");
    row("fast-silent=2:data", "lpc2148", fault("fast-silent=2:data"), 0x6003, "erased, written from 0x2000");
    // The handshake.
    row("no-sync", "lpc2148", fault("no-sync"), 0x2000, untouched);
    row("sync-unconfirmed", "lpc2148", fault("sync-unconfirmed"), 0x2001, untouched);
    row("crystal-refused", "lpc2148", fault("crystal-refused"), 0x2002, untouched);
    row("k-no-echo", "lpc2148", fault("k-no-echo"), 0x2003, untouched);
    row("j-no-echo", "lpc2148", fault("j-no-echo"), 0x2004, untouched);
    // ROM commands refused.
    row("refuse=J:1", "lpc2148", fault("refuse=J:1"), 0x5003, untouched);
    row("refuse=U:1", "lpc2148", fault("refuse=U:1"), 0x7000, untouched);
    row("refuse=P:9", "lpc2148", fault("refuse=P:9"), 0x7002, untouched);
    row("refuse=E:1", "lpc2148", fault("refuse=E:1"), 0x7003, untouched);
    row("refuse=W:1", "lpc2148", fault("refuse=W:1"), 0x7001, erased);
    // The answer to G is not judged: a loader that never started shows in the fast download.
    // Serial: the ROM echoes the mark command, which passes as a mark; network: nothing comes
    // back, which is no mark at all, not a blank one. Then every header goes unanswered.
    row("refuse=G:1", "lpc2148", fault("refuse=G:1"), 0x6002, erased);
    // Text the chip adds to an answer: on the serial link it stays for the next reply; on the
    // network link it is part of the reply's datagram.
    row("extra=2", "lpc2148", fault("extra=2"), 0x2003, untouched, 0x2002);
    row("stale=3", "lpc2148", fault("stale=3"), 0x2003, untouched);
    // Checksums of the RAM loader's data lines.
    row("resend=2", "lpc2148", fault("resend=2"), 0, programmed);
    row("resend=3", "lpc2148", fault("resend=3"), 0x4001, erased);
    // The fast download under the RAM loader.
    // A framed block that fails its CRC, loses a byte or loses its answer goes again.
    row("fast-crc=2", "lpc2148", fault("fast-crc=2"), 0, programmed);
    row("fast-lose=2", "lpc2148", fault("fast-lose=2"), 0, programmed);
    row("fast-answer-lost=2", "lpc2148", fault("fast-answer-lost=2"), 0, programmed);
    row("fast-range=2:9", "lpc2148", fault("fast-range=2:9"), 0, programmed);
    row("fast-range=2:10", "lpc2148", fault("fast-range=2:10"), 0x6002, "erased, written from 0x2000");
    row("fast-iap=2:9", "lpc2148", fault("fast-iap=2:9"), 0x6003, "erased, written from 0x2000");
    // A board whose line cannot carry more than 57600 baud: the loader hears the fast download's
    // 115200 as noise and refuses every header.
    row("line-max=57600", "lpc2148", fault("line-max=57600"), 0x6002, erased);
    // A chip that acknowledges a block it did not keep: only the read-back finds it. The second
    // copy is the one at 0 (the frame at 0x2000 goes first, then the one at 0 in two copies).
    row("flash-lost=2", "lpc2148", fault("flash-lost=2"), 0x8000, "erased, written from 0x1000");
    // The chip itself.
    row("part ID not in the catalogue", "unknown", {}, 0x5003, untouched);
    row("untested chip (test mark 0)", "lpc2148", {"--test-mark", "00000000"}, 0x6000, erased);
    // The new boot.
    const QStringList newBoot{"--uid", kNewBootUid, "--require-fast"};
    row("new boot", "newboot", newBoot, 0, programmed);
    row("new boot: device type not in the database", "newboot", newBoot + QStringList{"--device-type", "4000DEAD"},
        0x2005, untouched);
    row("new boot: refuse=1:1 (WhoAreYou)", "newboot", newBoot + fault("refuse=1:1"), 0x2005, untouched);
    row("new boot: refuse=2:1 (UID)", "newboot", newBoot + fault("refuse=2:1"), 0x2004, untouched);
    row("new boot: refuse=E:7", "newboot", newBoot + fault("refuse=E:7"), 0x7004, untouched);
    row("new boot: FAST refused (no --require-fast)", "newboot", QStringList{"--uid", kNewBootUid}, 0x7004, erased);
    row("new boot: untested chip", "newboot", newBoot + QStringList{"--test-mark", "00000000"}, 0x6000, erased);
    row("new boot: fast-silent=2:header", "newboot", newBoot + fault("fast-silent=2:header"), 0x6002,
        "erased, written from 0x2000");
    row("new boot: fast-crc=1", "newboot", newBoot + fault("fast-crc=1"), 0x6003, erased);
}

void JobFaults::fault()
{
    QFETCH(QString, model);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(int, udpCode);
    QFETCH(QString, flash);
    if (kNet)
        code = udpCode;
    const bool newBoot = model == "newboot";
    const QString area = newBoot ? "bankA" : "flash";

    // The flash as the chip starts with it: old firmware.
    SimChip fresh;
    QVERIFY2(fresh.startSerial(model, args), qPrintable(fresh.error()));
    const QByteArray before = SimChip::flashDump(fresh.stop(), area);

    SimChip chip;
    if (kNet) {
        if (!chip.startNet(model, args))
            SKIP_WITHOUT_NAMESPACE("no network namespace for the simulator: " + chip.error());
    } else {
        QVERIFY2(chip.startSerial(model, args), qPrintable(chip.error()));
    }
    ISP_thread job;
    JobSignalLog log(job);
    const QString hex = newBoot ? newBootHex : armHex;
    QVERIFY(kNet ? job.setupNetJob(chip.address(), chip.netPort(), hex)
                 : job.setupSerialJob(chip.portPath(), 38400, hex));
    // 50 probes, not 5000 (serial) or 5 (network): a silent chip ends sooner, and a slow first
    // answer on a loaded machine is still heard. docs/faults.md gives the bench's times.
    job.syncAttempts = 50;
    QElapsedTimer clock;
    clock.start();
    job.start();
    QVERIFY2(job.wait(60000), "the job hangs");
    const qint64 ms = clock.elapsed();
    QTRY_VERIFY(log.ended());
    const QByteArray expected = newBoot ? newboot::stampedForNewBoot(newBootImage, kUid0, kUid1, kUid2)
                                        : withLpc2xxxVectorChecksum(armImage);
    const QJsonObject report = chip.stop();
    const QString state = flashState(SimChip::flashDump(report, area), before, expected);
    const QString stage = failedStage(log.entries);
    qInfo("FAULT: %s | %s | 0x%04X | %s | %lld ms | %s", QTest::currentDataTag(), kNet ? "udp" : "serial",
          job.lastResult, qPrintable(stage), ms, qPrintable(state));

    QCOMPARE(QString::number(job.lastResult, 16), QString::number(code, 16));
    QCOMPARE(state, flash);
    QCOMPARE(stage.isEmpty(), code == 0);
    // Whatever the fault, the job must not do what a real chip would suffer from (ISP RAM
    // overwritten, IAP told the wrong clock, a flash line programmed twice, ...).
    const QStringList errors = SimChip::errors(report);
    QVERIFY2(errors.isEmpty(), qPrintable("the chip reported: " + errors.join(" | ")));
}

QTEST_NAMESPACE_MAIN(JobFaults)
#include "test_job_faults.moc"
