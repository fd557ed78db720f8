// SPDX-License-Identifier: GPL-2.0-or-later
// A chip that falls silent halfway through a fast-download block: the job ends with the code of
// the step it was in, after that step's time-out and not much later, and leaves the blocks
// written so far, the rest of the flash erased. Whole jobs on the job's worker thread, over a pty
// and through the network programmer (skipped where no network namespace can be made).
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/job_driver/new_boot_fixture.h"
#include "tests/support/hex_text.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/sim_chip.h"

namespace {

// Three blocks: offsets 0x2000, 0x1000 and 0, in that order; block 2 is the one at 0x1000.
constexpr int kImageSize = 0x2800;
constexpr uint32_t kSilentBlockOffset = 0x1000;
constexpr int kHeaderTimeoutMs = 100, kHeaderAttempts = 10, kDataTimeoutMs = 2000;
// What a loaded machine may add to a stated time-out before the job has ended.
constexpr int kSlackMs = 3000;

// The chip's UID as NEW_BOOT_ARGS gives it: uid0, uid1, uid2.
constexpr uint32_t kUid0 = 0x2A3B4C5D, kUid1 = 0x89ABCDEF, kUid2 = 0x01234567;

bool isHeaderOf(const char *data, int length, uint32_t offset)
{
    if (length != 7 || uint8_t(data[0]) != 0x43)
        return false;
    const auto *p = reinterpret_cast<const uint8_t *>(data) + 1;
    return (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24) == offset;
}

}  // namespace

class JobSilentChip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void silentInBlock_data();
    void silentInBlock();

private:
    QTemporaryDir dir;
    QString newBootHex, armHex;
    QByteArray armImage;
};

void JobSilentChip::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));  // corvane.json is read from the working directory
    QVERIFY(writeDeviceDatabase());
    newBootHex = dir.filePath("newboot.hex");
    QVERIFY(writeHexFile(newBootHex, NEW_BOOT_BANK_A, imageWithId(kImageSize, 5)));
    armImage = newboot::fillerBytes(kImageSize, 77);
    armHex = dir.filePath("arm.hex");
    QVERIFY(writeHexFile(armHex, 0, armImage));
}

void JobSilentChip::silentInBlock_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("part");  // "header" or "data"
    QTest::addColumn<int>("code");
    // Our RAM loaders take each block in one piece (framed): their silence is a row of
    // job_driver.faults_serial (fast-silent=2:header and :data).
    for (const char *model : {"newboot"}) {
        for (bool net : {false, true}) {
            // The ARM RAM loader over the network takes as long as over the pty and adds nothing.
            if (net && QString(model) == "lpc2148")
                continue;
            QTest::newRow(qPrintable(QString("%1 %2 header").arg(model, net ? "udp" : "serial")))
                << model << net << "header" << int(ERR_FAST_HEADER);
            QTest::newRow(qPrintable(QString("%1 %2 data").arg(model, net ? "udp" : "serial")))
                << model << net << "data" << int(ERR_FAST_DATA);
        }
    }
}

void JobSilentChip::silentInBlock()
{
    QFETCH(QString, model);
    QFETCH(bool, net);
    QFETCH(QString, part);
    QFETCH(int, code);
    const bool newBoot = model == "newboot";
    QStringList args = newBoot ? NEW_BOOT_ARGS : QStringList{"--flash", "old"};
    args << "--fault" << "fast-silent=2:" + part;

    SimChip chip;
    if (net) {
        if (!chip.startNet(model, args))
            SKIP_WITHOUT_NAMESPACE("no network namespace for the simulator: " + chip.error());
    } else {
        QVERIFY2(chip.startSerial(model, args), qPrintable(chip.error()));
    }

    ISP_thread job;
    JobSignalLog log(job);
    const QString hex = newBoot ? newBootHex : armHex;
    QVERIFY(net ? job.setupNetJob(chip.address(), chip.netPort(), hex)
                : job.setupSerialJob(chip.portPath(), 38400, hex));
    job.syncAttempts = 500;  // a slow first answer must not decide the test (20 ms per probe)

    // On the job's thread: how often the silent block's header went out, and since when.
    std::atomic<int> headers{0};
    QElapsedTimer sinceHeader;
    job.channel.wireTrace = [&](bool sent, const char *data, int length) {
        if (sent && isHeaderOf(data, length, kSilentBlockOffset) && headers++ == 0)
            sinceHeader.start();
    };
    job.start();
    QVERIFY2(job.wait(30000), "the job hangs");
    const qint64 elapsed = sinceHeader.isValid() ? sinceHeader.elapsed() : -1;

    QCOMPARE(QString::number(job.lastResult, 16), QString::number(code, 16));
    QTRY_VERIFY(log.ended());
    QVERIFY2(log.entries.contains(QString::fromUtf8("FindMessage 程序下载...错误")),
             qPrintable(JobSignalLog::joined(log.entries)));
    QVERIFY(log.entries.contains("DialogMessage " + job.errorText(code)));

    // A header is tried ten times, 100 ms each; block data get one try of 2000 ms. Waits run on
    // a millisecond tick, so each may end up to 1 ms short of its length in real time.
    const int minimumMs = part == "header" ? kHeaderAttempts * (kHeaderTimeoutMs - 1) : kDataTimeoutMs - 1;
    QCOMPARE(int(headers), part == "header" ? kHeaderAttempts : 1);
    QVERIFY2(elapsed >= minimumMs && elapsed < minimumMs + kSlackMs, qPrintable(QString::number(elapsed)));

    // The block above the silent one is in the flash; the silent block and the one at 0 (the
    // vector table, written last) are left erased.
    const QJsonObject report = chip.stop();
    const QByteArray flash = SimChip::flashDump(report, newBoot ? "bankA" : "flash");
    const QByteArray expected = newBoot ? newboot::stampedForNewBoot(imageWithId(kImageSize, 5), kUid0, kUid1, kUid2)
                                        : armImage;
    QVERIFY(flash.size() >= expected.size());
    QCOMPARE(flash.mid(0x2000, expected.size() - 0x2000), expected.mid(0x2000));
    QCOMPARE(flash.left(0x2000), QByteArray(0x2000, char(0xFF)));
}

QTEST_NAMESPACE_MAIN(JobSilentChip)
#include "test_job_silent_chip.moc"
