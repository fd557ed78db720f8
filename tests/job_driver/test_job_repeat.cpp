// SPDX-License-Identifier: GPL-2.0-or-later
// Jobs in a row on one job object, as on a bench: the second chip answers its identification
// short, and nothing the first chip told the job may reach the second chip's flash.
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/job_driver/new_boot_fixture.h"
#include "tests/support/hex_text.h"
#include "tests/support/sim_chip.h"

namespace {

// The first chip: stored ID 0 (top five bits of uid0), like the image, so no question is asked.
const QStringList FIRST_CHIP = {"--device-type", "4000A000", "--uid", "0123456789ABCDEF02A3B4C5",
                                "--flash", "blank", "--require-fast"};
constexpr uint32_t FIRST_UID[3] = {0x02A3B4C5, 0x89ABCDEF, 0x01234567};  // uid0, uid1, uid2

}  // namespace

class JobRepeat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingCarriedOver_data();
    void nothingCarriedOver();

private:
    // The job's code; the chip's report, whose flash dumps live as long as chip.
    int runJob(ISP_thread &job, SimChip &chip, const QStringList &chipArgs, QJsonObject *report);

    QTemporaryDir dir;
    QString hexPath;
};

void JobRepeat::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(writeDeviceDatabase());
    hexPath = dir.filePath("id0.hex");
    QVERIFY(writeHexFile(hexPath, NEW_BOOT_BANK_A, imageWithId(0x2000, 0)));
}

int JobRepeat::runJob(ISP_thread &job, SimChip &chip, const QStringList &chipArgs, QJsonObject *report)
{
    if (!chip.startSerial("newboot", chipArgs)) {
        qWarning("%s", qPrintable(chip.error()));
        return -1;
    }
    if (!job.setupSerialJob(chip.portPath(), 38400, hexPath))
        return -1;
    job.start();
    if (!job.wait(30000))
        return -1;
    *report = chip.stop();
    return job.lastResult;
}

// The second chip's reply is refused by the simulator: its echo and a return code, far too short
// to carry the words detection reads from it.
void JobRepeat::nothingCarriedOver_data()
{
    QTest::addColumn<QString>("cutReply");
    QTest::addColumn<int>("code");
    QTest::newRow("UID reply cut off") << "refuse=2:1" << int(ERR_DETECT_PART_ID);
    QTest::newRow("WhoAreYou reply cut off") << "refuse=1:1" << int(ERR_DETECT_UNSUPPORTED);
}

void JobRepeat::nothingCarriedOver()
{
    QFETCH(QString, cutReply);
    QFETCH(int, code);
    ISP_thread job;
    SimChip firstChip, secondChip;
    QJsonObject firstReport, report;

    QCOMPARE(runJob(job, firstChip, FIRST_CHIP, &firstReport), 0);
    QCOMPARE(job.uid0, FIRST_UID[0]);

    QStringList secondArgs = FIRST_CHIP;
    secondArgs[3] = "00000000111111110000FFFF";
    secondArgs << "--fault" << cutReply;
    QCOMPARE(runJob(job, secondChip, secondArgs, &report), code);
    for (uint32_t word : {job.uid0, job.uid1, job.uid2})
        for (uint32_t firstWord : FIRST_UID)
            QVERIFY(word != firstWord);

    const QByteArray bank = SimChip::flashDump(report, "bankA");
    QVERIFY(bank.size() >= 0x1018);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(qFromLittleEndian<uint32_t>(bank.constData() + 0x100C + 4 * i) != FIRST_UID[i],
                 "the second chip was stamped with the first chip's UID");
}

QTEST_GUILESS_MAIN(JobRepeat)
#include "test_job_repeat.moc"
