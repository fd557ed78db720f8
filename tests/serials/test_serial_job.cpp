// SPDX-License-Identifier: GPL-2.0-or-later
// Serial numbers in whole jobs against the simulated chip, with an SQLite store in a
// temporary folder: the number in the flash in each form and on each path, the refusals that
// leave the chip untouched, and what a failed job does with its number; and a store that
// changes under a job object's kept connection (SQLite, and PostgreSQL on a server of the
// test's own where its programs are installed).
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/job_log.h"
#include "job/serial_plan.h"
#include "store/record_store.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/store/postgres_server.h"
#include "tests/support/hex_text.h"
#include "tests/support/new_boot_image.h"
#include "tests/support/sim_chip.h"

namespace {

constexpr int kImageSize = 0x2800;  // three fast-download blocks
constexpr uint32_t kDeviceType = 0x4000A000;
constexpr uint32_t kUid0 = 0xF8000001, kUid1 = 0x89ABCDEF, kUid2 = 0x01234567;  // the model's default
const QString kNewBootUid = QStringLiteral("0123456789ABCDEFF8000001");

// The boot ROM's criterion for valid user code: the eight vectors add up to 0.
QByteArray withVectorChecksum(QByteArray image, int slot)
{
    newboot::putWordAt(image, slot, 0);
    uint32_t sum = 0;
    for (int offset = 0; offset < 32; offset += 4)
        sum += newboot::wordAt(image, offset);
    newboot::putWordAt(image, slot, 0u - sum);
    return image;
}

// The places the test firmware reserves for numbers: erased bytes in its HEX file. The rest of
// the image is code (filler bytes), which no number may overwrite.
const struct {
    int offset, size;
} kReserved[] = {{0x20, 11}, {0x100, 6}, {0x1FC, 4}, {0x2FC, 4}, {0x800, 4},
                 {0x1000, 8}, {0x1FFC, 4}, {0x2008, 8}, {0x27FA, 6}};

QByteArray withReservedPlaces(QByteArray image)
{
    for (const auto &place : kReserved)
        image.replace(place.offset, place.size, QByteArray(place.size, char(0xFF)));
    return image;
}

struct Plan {
    const char *format;
    uint32_t address;
    qint64 first;
    int width = 0;
    const char *prefix = "";
};

}  // namespace

Q_DECLARE_METATYPE(Plan)

namespace {

std::shared_ptr<SerialPlan> makePlan(const Plan &p, qint64 last = -1)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("plan.ini"), QSettings::IniFormat);
    settings.setValue("ADDRESS", QStringLiteral("0x%1").arg(p.address, 0, 16));
    settings.setValue("FORMAT", p.format);
    settings.setValue("FIRST", QString::number(p.first));
    settings.setValue("LAST", QString::number(last < 0 ? p.first + 1000 : last));
    if (p.width) {
        settings.setValue("WIDTH", p.width);
        settings.setValue("PREFIX", p.prefix);
    }
    // Each test row is a product of its own: the rows' ranges overlap, which the store refuses
    // for sequences known by FIRST alone.
    settings.setValue("SEQUENCE", QStringLiteral("row-%1-%2").arg(QTest::currentTestFunction())
                                      .arg(qHash(QString::fromLatin1(QTest::currentDataTag()))));
    auto plan = std::make_shared<SerialPlan>();
    QString why;
    if (!readSerialPlan(settings, plan.get(), &why))
        qWarning("%s", qPrintable(why));
    return plan;
}

}  // namespace

class SerialJobTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void numberInFlash_data();
    void numberInFlash();
    void refusedBeforeErase_data();
    void refusedBeforeErase();
    void numberSettingProtection_data();
    void numberSettingProtection();
    void hexReplacedWhileRunning();
    void failedJobSettlesItsNumber_data();
    void failedJobSettlesItsNumber();
    void storeChangesBetweenJobs_data();
    void storeChangesBetweenJobs();

private:
    // Runs one job; returns false when the simulator did not start.
    bool runJob(ISP_thread &job, SimChip &chip, const QString &model, const QStringList &args,
                const QString &hex, QJsonObject *report, JobSignalLog *log = nullptr);
    QString stateOf(const SerialPlan &plan, qint64 number);
    QString stateIn(const StoreLocation &location, const SerialPlan &plan, qint64 number);

    QTemporaryDir dir;
    StoreLocation store;
    PostgresServer postgres;  // started by the first test row that needs it
    QString armHex, newBootHex;
    QByteArray armImage, newBootImage;
};

void SerialJobTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    QFile database("corvane.json");
    QVERIFY(database.open(QIODevice::WriteOnly));
    QVERIFY(database.write(R"({"devices": [{"device_type": "4000A000", "device_name": "Demo board",
                              "erase_type": 1, "bank_head": "1A000000", "fast_cmd": true}]})") > 0);
    database.close();
    armImage = withReservedPlaces(newboot::fillerBytes(kImageSize, 23));
    armHex = dir.filePath("arm.hex");
    QVERIFY(writeHexFile(armHex, 0, armImage));
    newBootImage = newboot::newBootImage(kImageSize, newboot::platformWordFor(kDeviceType, 0), 24);
    newBootImage.replace(0x200, 4, QByteArray(4, char(0xFF)));
    newBootHex = dir.filePath("newboot.hex");
    QVERIFY(writeHexFile(newBootHex, 0x1A000000, newBootImage));
    QString why;
    QVERIFY(parseStoreLocation(dir.filePath("corvane.db"), &store, &why));
}

bool SerialJobTest::runJob(ISP_thread &job, SimChip &chip, const QString &model, const QStringList &args,
                           const QString &hex, QJsonObject *report, JobSignalLog *signalLog)
{
    if (!chip.startSerial(model, args)) {
        qWarning("%s", qPrintable(chip.error()));
        return false;
    }
    JobSignalLog ownLog(job);
    JobSignalLog &log = signalLog ? *signalLog : ownLog;
    job.setupSerialJob(chip.portPath(), 38400, hex);
    job.syncAttempts = 50;
    if (job.storeLocation.text().isEmpty())
        job.storeLocation = store;
    job.benchName = QStringLiteral("test bench");
    job.start();
    if (!job.wait(120000))
        return false;
    const bool ended = QTest::qWaitFor([&] { return log.ended(); }, 5000);
    *report = chip.stop();
    return ended;
}

QString SerialJobTest::stateOf(const SerialPlan &plan, qint64 number)
{
    return stateIn(store, plan, number);
}

QString SerialJobTest::stateIn(const StoreLocation &location, const SerialPlan &plan, qint64 number)
{
    QString why, state;
    const auto opened = RecordStore::open(location, &why);
    if (!opened || !opened->numberState(plan.sequence(), number, &state, &why))
        return QStringLiteral("(store: %1)").arg(why);
    return state;
}

void SerialJobTest::numberInFlash_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<Plan>("plan");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("u32le, ARM RAM loader") << "lpc2148" << Plan{"u32le", 0x1000, 0x12345678}
                                          << QByteArray::fromHex("78563412");
    QTest::newRow("u32be, at a block's end") << "lpc2148" << Plan{"u32be", 0x1FFC, 0x01020304}
                                                    << QByteArray::fromHex("01020304");
    QTest::newRow("u64le, LPC17xx RAM loader") << "lpc1768" << Plan{"u64le", 0x2008, 0x0102030405060708}
                                               << QByteArray::fromHex("0807060504030201");
    QTest::newRow("ascii-dec with prefix") << "lpc2148" << Plan{"ascii-dec", 0x20, 1042, 8, "SN-"}
                                           << QByteArray("SN-00001042");
    QTest::newRow("ascii-hex") << "lpc2148" << Plan{"ascii-hex", 0x27FA, 0xBEEF, 6} << QByteArray("00BEEF");
    QTest::newRow("mac") << "lpc2148" << Plan{"mac", 0x100, 0x001A2B3C4D5E} << QByteArray::fromHex("001A2B3C4D5E");
    QTest::newRow("u32le, ROM write path") << "lpc2103" << Plan{"u32le", 0x800, 77} << QByteArray::fromHex("4d000000");
    QTest::newRow("u32le, new boot (CRC over the number)") << "newboot" << Plan{"u32le", 0x1A000200, 5}
                                                           << QByteArray::fromHex("05000000");
}

void SerialJobTest::numberInFlash()
{
    QFETCH(QString, model);
    QFETCH(Plan, plan);
    QFETCH(QByteArray, bytes);
    const bool newBoot = model == "newboot";
    ISP_thread job;
    job.serialPlan = makePlan(plan);
    SimChip chip;
    QJsonObject report;
    const QStringList args = newBoot ? QStringList{"--uid", kNewBootUid, "--require-fast"} : QStringList{};
    QVERIFY(runJob(job, chip, model, args, newBoot ? newBootHex : armHex, &report));
    QCOMPARE(QString::number(job.lastResult, 16), QStringLiteral("0"));
    QCOMPARE(job.serialNumber, plan.first);
    QCOMPARE(job.serialState, QStringLiteral("committed"));

    // Worked out here: the image with the number at its place, then what the boot needs.
    const uint32_t base = newBoot ? 0x1A000000 : 0;
    QByteArray expected = newBoot ? newBootImage : armImage;
    expected.replace(int(plan.address - base), bytes.size(), bytes);
    expected = newBoot ? newboot::stampedForNewBoot(expected, kUid0, kUid1, kUid2)
                       : withVectorChecksum(expected, model == "lpc1768" ? 0x1C : 0x14);
    const QByteArray flash = SimChip::flashDump(report, newBoot ? "bankA" : "flash");
    QCOMPARE(flash.left(expected.size()).toHex(), expected.toHex());
    QCOMPARE(stateOf(*job.serialPlan, plan.first), QStringLiteral("committed"));
    // Committed with its job row, in one transaction.
    QString why;
    QList<JobRecord> rows;
    JobRecordFilter bySerial;
    bySerial.serial = plan.first;
    const auto opened = RecordStore::open(store, &why);
    QVERIFY2(opened && opened->jobs(bySerial, &rows, &why), qPrintable(why));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].serialText, job.serialText);
    if (model == "lpc1768")  // the family answers N: the ROM's serial number is the chip's UID
        QCOMPARE(chipUidText(job), QStringLiteral("00000001-23456789-abcdef01-10203040"));
}

void SerialJobTest::refusedBeforeErase_data()
{
    QTest::addColumn<Plan>("plan");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("problem");  // serialPlanProblem, or "store away", "used up"

    QTest::newRow("in the vector table") << Plan{"u32le", 0x10, 100} << 0x9000 << "";
    QTest::newRow("last vector word") << Plan{"u32le", 0x1C, 100} << 0x9000 << "";
    QTest::newRow("over code, not 0xFF") << Plan{"u32le", 0x1800, 100} << 0x9005 << "";
    QTest::newRow("starting in code") << Plan{"ascii-hex", 0x27F8, 100, 8} << 0x9005 << "";
    QTest::newRow("unaligned u32") << Plan{"u32le", 0x1002, 100} << 0x9006 << "";
    QTest::newRow("unaligned u64") << Plan{"u64le", 0x1004, 100} << 0x9006 << "";
    QTest::newRow("PREFIX past the reserved bytes") << Plan{"ascii-dec", 0x20, 100, 8, "SERIAL-"} << 0x9005 << "";
    QTest::newRow("mac running into code") << Plan{"mac", 0x1FFC, 100} << 0x9005 << "";
    QTest::newRow("overlapping the checksum word") << Plan{"u64le", 0x10, 100} << 0x9000 << "";
    QTest::newRow("past the image's end") << Plan{"u32le", kImageSize - 2, 100} << 0x9001 << "";
    QTest::newRow("beyond the flash") << Plan{"u32le", 0x80000, 100} << 0x9001 << "";
    QTest::newRow("numbers used up") << Plan{"u32le", 0x1000, 200} << 0x9002 << "used up";
    QTest::newRow("store not reachable") << Plan{"u32le", 0x1000, 300} << 0x9003 << "store away";
    QTest::newRow("plan not readable") << Plan{"u32le", 0x1000, 400} << 0x9004 << "FORMAT 'u31' is none of ...";
}

void SerialJobTest::refusedBeforeErase()
{
    QFETCH(Plan, plan);
    QFETCH(int, code);
    QFETCH(QString, problem);
    ISP_thread job;
    job.serialPlan = makePlan(plan, plan.first);  // one number in the plan
    QString why;
    if (problem == "used up") {
        const auto opened = RecordStore::open(store, &why);
        QVERIFY2(opened, qPrintable(why));
        qint64 n = -1;
        QCOMPARE(opened->reserve(job.serialPlan->sequence(), "elsewhere", "op", &n, &why),
                 RecordStore::Reservation::Reserved);
        QVERIFY(opened->commit(job.serialPlan->sequence(), n, QString(), QString(), &why));
    } else if (!problem.isEmpty() && problem != "store away") {
        job.serialPlanProblem = problem;
    }
    SimChip fresh;
    QVERIFY2(fresh.startSerial("lpc2148"), qPrintable(fresh.error()));
    const QByteArray before = SimChip::flashDump(fresh.stop(), "flash");

    SimChip chip;
    QJsonObject report;
    if (problem == "store away") {
        const StoreLocation kept = store;
        QVERIFY(parseStoreLocation(dir.filePath("no such folder/corvane.db"), &store, &why));
        const bool ran = runJob(job, chip, "lpc2148", {}, armHex, &report);
        store = kept;
        QVERIFY(ran);
    } else {
        QVERIFY(runJob(job, chip, "lpc2148", {}, armHex, &report));
    }
    QCOMPARE(QString::number(job.lastResult, 16), QString::number(code, 16));
    QVERIFY(!job.errorText(code).isEmpty());
    QCOMPARE(job.serialNumber, -1);
    // Nothing was unlocked, erased or written.
    for (const QString &command : SimChip::commands(report))
        QVERIFY2(!command.startsWith('U') && !command.startsWith('E') && !command.startsWith('W'), qPrintable(command));
    QCOMPARE(SimChip::flashDump(report, "flash").toHex(), before.toHex());
    if (problem.isEmpty())
        QCOMPARE(stateOf(*job.serialPlan, plan.first), QString());  // never handed out
}

// A plan over the code read protection word: the number that would be a protection level is
// refused before anything on the chip changes and voided; the next job takes the next number.
void SerialJobTest::numberSettingProtection_data()
{
    QTest::addColumn<qint64>("word");
    QTest::addColumn<int>("code");
    QTest::newRow("CRP1") << qint64(0x12345678) << 0x9007;
    QTest::newRow("CRP2") << qint64(0x87654321) << 0x9007;
    QTest::newRow("CRP3") << qint64(0x43218765) << 0x5006;
    QTest::newRow("NO_ISP") << qint64(0x4E697370) << 0x5006;
}

void SerialJobTest::numberSettingProtection()
{
    QFETCH(qint64, word);
    QFETCH(int, code);
    const std::shared_ptr<SerialPlan> plan = makePlan({"u32le", 0x2FC, word}, word + 1);
    ISP_thread job;
    job.serialPlan = plan;
    SimChip chip;
    QJsonObject report;
    QVERIFY(runJob(job, chip, "lpc1768", {}, armHex, &report));
    QCOMPARE(QString::number(job.lastResult, 16), QString::number(code, 16));
    for (const QString &command : SimChip::commands(report))
        QVERIFY2(!command.startsWith('U') && !command.startsWith('E') && !command.startsWith('W'), qPrintable(command));
    QCOMPARE(stateOf(*plan, word), QStringLiteral("void"));

    SimChip clean;
    QVERIFY(runJob(job, clean, "lpc1768", {}, armHex, &report));
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(job.serialNumber, word + 1);
    QCOMPARE(SimChip::flashDump(report, "flash").mid(0x2FC, 4).toHex(), plan->bytesFor(word + 1).toHex());
}

// The HEX file is replaced while the job runs: the chip gets what was read at the start, and
// the log line names that file's CRC and size, with the number the chip got.
void SerialJobTest::hexReplacedWhileRunning()
{
    const QString hex = dir.filePath("replaced.hex");
    QVERIFY(QFile::copy(armHex, hex));
    QFile original(hex);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray text = original.readAll();
    original.close();

    ISP_thread job;
    job.serialPlan = makePlan({"u32le", 0x1000, 500});
    bool replaced = false;
    QObject::connect(&job, &ISP_thread::FindMessage, &job, [&](const QString &message) {
        if (replaced || !message.startsWith(QString::fromUtf8("检测芯片")))
            return;
        replaced = writeHexFile(hex, 0, QByteArray(64, char(0x5A)));
    }, Qt::DirectConnection);
    SimChip chip;
    QJsonObject report;
    QVERIFY(runJob(job, chip, "lpc2148", {}, hex, &report));
    QVERIFY(replaced);
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(SimChip::flashDump(report, "flash").mid(0x40, 0x100).toHex(), armImage.mid(0x40, 0x100).toHex());

    const JobLogEntry entry = jobLogEntryFor(job, QStringLiteral("LPC2148"));
    QCOMPARE(entry.hexCrc32, crc32Text(text));
    QCOMPARE(entry.hexSize, qint64(text.size()));
    QVERIFY(QFileInfo(hex).size() != text.size());
    QVERIFY2(JobLog::csvLine(entry).endsWith(",500,500\r\n"), JobLog::csvLine(entry).constData());
}

void SerialJobTest::failedJobSettlesItsNumber_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("state");
    QTest::addColumn<qint64>("nextNumber");  // what the next, clean job gets

    // The erase is refused: nothing of the image reached the flash.
    QTest::newRow("before the first write") << "lpc2148" << "refuse=E:1" << 0x7003 << "returned" << qint64(1);
    // The chip falls silent in the second block's data: the first block is in the flash.
    QTest::newRow("after the first write") << "lpc2148" << "fast-silent=2:data" << 0x6003 << "void" << qint64(2);
    // The first framed block's copy fails, or its answer never comes: part of it may be written.
    QTest::newRow("first framed copy fails") << "lpc2148" << "fast-iap=1:9" << 0x6003 << "void" << qint64(2);
    QTest::newRow("first framed block unanswered") << "lpc2148" << "fast-silent=1:data" << 0x6003 << "void" << qint64(2);
    // Through the ROM's own commands: the first C (copy RAM to flash) is refused.
    QTest::newRow("ROM path, first copy refused") << "lpc2103" << "refuse=C:9" << 0x7001 << "void" << qint64(2);
}

void SerialJobTest::failedJobSettlesItsNumber()
{
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(QString, state);
    QFETCH(qint64, nextNumber);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // A sequence of this row's own.
    const std::shared_ptr<SerialPlan> plan = makePlan({"u32le", 0x1000, 1}, 100 + tag.size());

    ISP_thread job;
    job.serialPlan = plan;
    SimChip chip;
    QJsonObject report;
    QVERIFY(runJob(job, chip, model, {"--fault", fault}, armHex, &report));
    QCOMPARE(QString::number(job.lastResult, 16), QString::number(code, 16));
    QCOMPARE(job.serialNumber, 1);
    QCOMPARE(job.serialState, state);
    QCOMPARE(stateOf(*plan, 1), state);

    SimChip clean;
    QVERIFY(runJob(job, clean, model, {}, armHex, &report));
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(job.serialNumber, nextNumber);
    QCOMPARE(stateOf(*plan, nextNumber), QStringLiteral("committed"));
    QCOMPARE(SimChip::flashDump(report, "flash").mid(int(plan->address), 4).toHex(),
             plan->bytesFor(nextNumber).toHex());
}

namespace {

enum class StoreChange {
    FileMoved,        // the SQLite file moved away (a backup taken, a new store put in place)
    ServerRestarted,  // PostgreSQL restarted while no job ran
    ServerDown,       // PostgreSQL down for one job, then back
};

}  // namespace

Q_DECLARE_METATYPE(StoreChange)

void SerialJobTest::storeChangesBetweenJobs_data()
{
    QTest::addColumn<StoreChange>("change");
    QTest::addColumn<int>("secondCode");     // what the job after the change ends with
    QTest::addColumn<qint64>("thirdNumber");  // the number of the job after that
    QTest::newRow("SQLite file moved away") << StoreChange::FileMoved << 0 << qint64(2);
    QTest::newRow("PostgreSQL restarted") << StoreChange::ServerRestarted << 0 << qint64(3);
    QTest::newRow("PostgreSQL down for a job") << StoreChange::ServerDown << int(ERR_SERIAL_STORE) << qint64(2);
}

// A job object keeps its store connection from job to job; the store changing under it is
// noticed. The job after the change uses the store at the location (a fresh connection), or
// fails with the store's code and why when it cannot reach it; the next job connects again
// and no number is handed out twice by one store.
void SerialJobTest::storeChangesBetweenJobs()
{
    QFETCH(StoreChange, change);
    QFETCH(int, secondCode);
    QFETCH(qint64, thirdNumber);
    const bool onServer = change != StoreChange::FileMoved;
    QString why;
    StoreLocation location;
    if (onServer) {
        if (PostgresServer::binDir().isEmpty())
            QSKIP("the PostgreSQL server programs are not installed (package postgresql)");
        if (!postgres.made())
            QVERIFY2(postgres.start(false, &why), qPrintable(why));
        QVERIFY(parseStoreLocation(postgres.url(), &location, &why));
    } else {
        QVERIFY(parseStoreLocation(dir.filePath("moving.db"), &location, &why));
    }
    const std::shared_ptr<SerialPlan> plan = makePlan({"u32le", 0x1000, 1}, 100);

    ISP_thread job;
    job.serialPlan = plan;
    job.storeLocation = location;
    QJsonObject report;
    SimChip first;
    QVERIFY(runJob(job, first, "lpc2148", {}, armHex, &report));
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(job.serialNumber, 1);

    switch (change) {
    case StoreChange::FileMoved:
        QVERIFY(QFile::rename(location.path, location.path + ".moved"));
        break;
    case StoreChange::ServerRestarted:
        postgres.stop();
        QVERIFY2(postgres.startAgain(&why), qPrintable(why));
        break;
    case StoreChange::ServerDown:
        postgres.stop();
        break;
    }
    SimChip second;
    JobSignalLog log(job);
    QVERIFY(runJob(job, second, "lpc2148", {}, armHex, &report, &log));
    QCOMPARE(QString::number(job.lastResult, 16), QString::number(secondCode, 16));
    if (secondCode != 0) {
        // Said with the store's reason, before anything was erased.
        QVERIFY2(!job.errorDetail.isEmpty() && log.entries.filter(job.errorDetail).size() == 1,
                 qPrintable(JobSignalLog::joined(log.entries)));
        QVERIFY(SimChip::commands(report).filter(QRegularExpression(QStringLiteral("^E "))).isEmpty());
        QVERIFY2(postgres.startAgain(&why), qPrintable(why));
    } else if (change == StoreChange::FileMoved) {
        // The store now at the location holds the number, not the file moved away.
        QCOMPARE(job.serialNumber, 1);
        QCOMPARE(stateIn(location, *plan, 1), QStringLiteral("committed"));
    } else {
        QCOMPARE(job.serialNumber, 2);
    }

    SimChip third;
    QVERIFY(runJob(job, third, "lpc2148", {}, armHex, &report));
    QCOMPARE(job.lastResult, 0);
    QCOMPARE(job.serialNumber, thirdNumber);
    QCOMPARE(stateIn(location, *plan, thirdNumber), QStringLiteral("committed"));
}

QTEST_GUILESS_MAIN(SerialJobTest)
#include "test_serial_job.moc"
