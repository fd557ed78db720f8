// SPDX-License-Identifier: GPL-2.0-or-later
// The record store on one engine: SQLite in a temporary file (store.sqlite), or PostgreSQL on
// a server this test starts itself (store.postgresql, built with STORE_ON_POSTGRES; skipped
// where the server programs are not installed).
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "store/record_store.h"
#include "tests/store/postgres_server.h"
#include "tests/support/namespace_skip.h"

#ifdef STORE_ON_POSTGRES
constexpr bool kPostgres = true;
#else
constexpr bool kPostgres = false;
#endif

namespace {

SerialSequence sequenceOf(const QString &name, qint64 first, qint64 step, qint64 last)
{
    SerialSequence s;
    s.name = name;
    s.first = first;
    s.step = step;
    s.last = last;
    return s;
}

// One version of a plan, and what it gets from the store: numbers taken (and committed, but
// the one listed in giveBack), or -1 for "used up", or -2 for "refused: overlaps another".
struct PlanStep {
    const char *name;  // SEQUENCE, or as an unnamed plan's sequence is called ("1000..")
    qint64 first, step, last;
    QList<qint64> numbers;
    qint64 giveBack = -1;
};
using PlanSteps = QList<PlanStep>;

}  // namespace

Q_DECLARE_METATYPE(PlanSteps)

class StoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void numbersReservedSettledAndReused();
    void planChangesNeverReissue_data();
    void planChangesNeverReissue();
    void settlingNeedsAReservedNumber();
    void jobRecordsFiltered();
    void committedNumberHasItsRecord();  // after jobRecordsFiltered, which counts every row
    void writersAtOnceShareOneSequence();
    void unreachableStoreSaysWhy();

private:
    std::unique_ptr<RecordStore> openStore();

    QTemporaryDir dir;
    PostgresServer server;
    StoreLocation location;
    QString url;
};

void StoreTest::initTestCase()
{
    QVERIFY(dir.isValid());
    if (kPostgres) {
        if (PostgresServer::binDir().isEmpty()) {
            netskip::skipped() = true;
            QSKIP("the PostgreSQL server programs are not installed (package postgresql)");
        }
        QString why;
        QVERIFY2(server.start(false, &why), qPrintable(why));
        url = server.url();
    } else {
        url = dir.filePath(QStringLiteral("corvane.db"));
    }
    QString why;
    QVERIFY2(parseStoreLocation(url, &location, &why), qPrintable(why));
}

std::unique_ptr<RecordStore> StoreTest::openStore()
{
    QString why;
    std::unique_ptr<RecordStore> store = RecordStore::open(location, &why);
    if (!store)
        qWarning("%s", qPrintable(why));
    return store;
}

// 10, 13, 16: a number given back is the next one handed out; a void one never comes back;
// past the last number the plan is used up.
void StoreTest::numbersReservedSettledAndReused()
{
    const auto store = openStore();
    QVERIFY(store);
    const SerialSequence seq = sequenceOf(QStringLiteral("lifecycle"), 10, 3, 16);
    QString why;
    bool left = false;
    QVERIFY2(store->numbersLeft(seq, &left, &why), qPrintable(why));
    QVERIFY(left);

    auto reserve = [&](qint64 *number) { return store->reserve(seq, QStringLiteral("bench 1"), QStringLiteral("op"), number, &why); };
    qint64 a = -1, b = -1, c = -1, again = -1, next = -1;
    QCOMPARE(reserve(&a), RecordStore::Reservation::Reserved);
    QCOMPARE(reserve(&b), RecordStore::Reservation::Reserved);
    QCOMPARE(a, 10);
    QCOMPARE(b, 13);
    QVERIFY2(store->commit(seq, a, QStringLiteral("0x2c"), QStringLiteral("u-1"), &why), qPrintable(why));
    QVERIFY2(store->giveBack(seq, b, &why), qPrintable(why));
    QCOMPARE(reserve(&again), RecordStore::Reservation::Reserved);
    QCOMPARE(again, 13);
    QVERIFY2(store->voidNumber(seq, again, &why), qPrintable(why));
    QCOMPARE(reserve(&c), RecordStore::Reservation::Reserved);
    QCOMPARE(c, 16);
    QCOMPARE(reserve(&next), RecordStore::Reservation::UsedUp);
    QVERIFY2(store->numbersLeft(seq, &left, &why), qPrintable(why));
    QVERIFY(!left);
    // Given back, 16 is there again, and the plan is no longer used up.
    QVERIFY2(store->giveBack(seq, c, &why), qPrintable(why));
    QVERIFY2(store->numbersLeft(seq, &left, &why), qPrintable(why));
    QVERIFY(left);

    const QList<QPair<qint64, QString>> states{{10, "committed"}, {13, "void"}, {16, "returned"}, {19, ""}};
    for (const auto &[number, expected] : states) {
        QString state;
        QVERIFY2(store->numberState(seq, number, &state, &why), qPrintable(why));
        QCOMPARE(state, expected);
    }
    // Another plan's numbers are its own.
    const SerialSequence other = sequenceOf(QStringLiteral("other"), 10, 1, 20);
    qint64 first = -1;
    QCOMPARE(store->reserve(other, QStringLiteral("bench 1"), QStringLiteral("op"), &first, &why),
             RecordStore::Reservation::Reserved);
    QCOMPARE(first, 10);
}

// The plan is edited between jobs, in one store: no number is ever handed out twice.
void StoreTest::planChangesNeverReissue_data()
{
    QTest::addColumn<PlanSteps>("steps");
    QTest::newRow("LAST raised") << PlanSteps{{"1000..", 1000, 1, 1001, {1000, 1001, -1}},
                                              {"1000..", 1000, 1, 1999, {1002}}};
    QTest::newRow("LAST lowered below what was given") << PlanSteps{{"1100..", 1100, 1, 1199, {1100, 1101, 1102}},
                                                                    {"1100..", 1100, 1, 1101, {-1}}};
    QTest::newRow("STEP changed") << PlanSteps{{"2000..", 2000, 1, 2999, {2000, 2001}},
                                               {"2000..", 2000, 5, 2999, {2006, 2011}},
                                               {"2000..", 2000, 1, 2999, {2012}}};
    QTest::newRow("named, FIRST lowered") << PlanSteps{{"board-a", 3000, 1, 3999, {3000, 3001}},
                                                       {"board-a", 2500, 1, 3999, {3002}}};
    QTest::newRow("named, FIRST raised") << PlanSteps{{"board-b", 4000, 1, 4999, {4000}},
                                                      {"board-b", 4500, 1, 4999, {4500}}};
    QTest::newRow("given back below the new FIRST") << PlanSteps{{"board-c", 8000, 1, 8999, {8000, 8001}, 8001},
                                                                 {"board-c", 8500, 1, 8999, {8500}},
                                                                 {"board-c", 8000, 1, 8999, {8001, 8501}}};
    QTest::newRow("unnamed, FIRST lowered into given numbers") << PlanSteps{{"6000..", 6000, 1, 6999, {6000, 6001}},
                                                                            {"5500..", 5500, 1, 6999, {-2}},
                                                                            {"5500..", 5500, 1, 5999, {5500}}};
    QTest::newRow("named over unnamed numbers") << PlanSteps{{"9000..", 9000, 1, 9999, {9000}},
                                                             {"board-d", 8900, 1, 9999, {-2}}};
    // A store written before sequences had names: its row "7000..7999/1" goes on in "7000..".
    QTest::newRow("older store's row") << PlanSteps{{"7000..7999/1", 7000, 1, 7999, {7000, 7001, 7002}},
                                                    {"7000..", 7000, 1, 8999, {7003}}};
}

void StoreTest::planChangesNeverReissue()
{
    QFETCH(PlanSteps, steps);
    const auto store = openStore();
    QVERIFY(store);
    QString why;
    QSet<QPair<QString, qint64>> inChips;
    for (const PlanStep &step : steps) {
        SerialSequence seq = sequenceOf(QLatin1String(step.name), step.first, step.step, step.last);
        seq.named = !QChar(QLatin1Char(step.name[0])).isDigit();
        QString other;
        QVERIFY2(store->overlappingSequence(seq, &other, &why), qPrintable(why));
        for (qint64 expected : step.numbers) {
            if (expected == -2) {
                QVERIFY2(!other.isEmpty(), step.name);
                continue;
            }
            QVERIFY2(other.isEmpty(), qPrintable(other));
            qint64 n = -1;
            const RecordStore::Reservation got = store->reserve(seq, "b", "u", &n, &why);
            if (expected == -1) {
                QCOMPARE(got, RecordStore::Reservation::UsedUp);
                bool left = true;
                QVERIFY2(store->numbersLeft(seq, &left, &why), qPrintable(why));
                QVERIFY(!left);
                continue;
            }
            QVERIFY2(got == RecordStore::Reservation::Reserved, qPrintable(why));
            QCOMPARE(n, expected);
            if (n == step.giveBack) {
                QVERIFY2(store->giveBack(seq, n, &why), qPrintable(why));
                continue;
            }
            QVERIFY2(store->commit(seq, n, QString(), QString(), &why), qPrintable(why));
            // Numbers of one product (unnamed sequences share the numbers' space) never twice.
            const QString space = seq.named ? seq.name : QString();
            QVERIFY2(!inChips.contains({space, n}), qPrintable(QString::number(n)));
            inChips.insert({space, n});
        }
    }
}

void StoreTest::settlingNeedsAReservedNumber()
{
    const auto store = openStore();
    QVERIFY(store);
    const SerialSequence seq = sequenceOf(QStringLiteral("settle"), 1, 1, 100);
    qint64 n = -1;
    QString why;
    QCOMPARE(store->reserve(seq, QStringLiteral("b"), QStringLiteral("u"), &n, &why), RecordStore::Reservation::Reserved);
    QVERIFY(store->commit(seq, n, QString(), QString(), &why));
    // Committed numbers cannot be given back or voided, and numbers never handed out cannot
    // be settled at all.
    QVERIFY(!store->giveBack(seq, n, &why));
    QVERIFY(!store->voidNumber(seq, n, &why));
    QVERIFY(!store->commit(seq, 50, QString(), QString(), &why));
    QVERIFY(why.contains(QLatin1String("not reserved")));
}

// The number's commit and its job row are one transaction: a process that dies (here: fails)
// between them leaves the number reserved, never committed without a record.
void StoreTest::committedNumberHasItsRecord()
{
    const auto store = openStore();
    QVERIFY(store);
    const SerialSequence seq = sequenceOf(QStringLiteral("with-record"), 70000, 1, 70099);
    QString why, state;
    qint64 n = -1, rowId = -1;
    QCOMPARE(store->reserve(seq, "b", "u", &n, &why), RecordStore::Reservation::Reserved);
    JobRecord record;
    record.serial = n;
    record.serialText = QString::number(n);
    RecordStore::failNextJobRowForTest();
    QVERIFY(!store->commitWithRecord(seq, n, "0x1", "uid", record, &rowId, &why));
    QVERIFY2(store->numberState(seq, n, &state, &why), qPrintable(why));
    QCOMPARE(state, QStringLiteral("reserved"));
    JobRecordFilter bySerial;
    bySerial.serial = n;
    QList<JobRecord> rows;
    QVERIFY2(store->jobs(bySerial, &rows, &why), qPrintable(why));
    QCOMPARE(rows.size(), 0);

    QVERIFY2(store->commitWithRecord(seq, n, "0x1", "uid", record, &rowId, &why), qPrintable(why));
    QVERIFY2(store->numberState(seq, n, &state, &why), qPrintable(why));
    QCOMPARE(state, QStringLiteral("committed"));
    // A number that is not reserved (this one is committed now) gets no second row.
    qint64 secondRow = -1;
    QVERIFY(!store->commitWithRecord(seq, n, "0x1", "uid", record, &secondRow, &why));
    QVERIFY2(why.contains(QLatin1String("not reserved")), qPrintable(why));
    // The caller completes the same row with what only it knows.
    record.id = rowId;
    record.count = 7;
    QVERIFY2(store->addJob(record, &why), qPrintable(why));
    QVERIFY2(store->jobs(bySerial, &rows, &why), qPrintable(why));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].count, 7);
}

void StoreTest::jobRecordsFiltered()
{
    const auto store = openStore();
    QVERIFY(store);
    QString why;
    for (qint64 serial : {1042, -1, 1043}) {
        JobRecord r;
        r.time = QStringLiteral("2026-12-16T12:30:33+08:00");
        r.hexFile = QStringLiteral("app, v2.hex");
        r.hexSize = 1234;
        r.chip = QStringLiteral("LPC2148");
        r.code = serial < 0 ? 0x7003 : 0;
        r.seconds = 1.25;
        r.serial = serial;
        r.serialText = serial < 0 ? QString() : QStringLiteral("SN%1").arg(serial);
        r.bench = QStringLiteral("line 4 bench 2");
        r.user = QStringLiteral("operator");
        QVERIFY2(store->addJob(r, &why), qPrintable(why));
    }
    QList<JobRecord> all, one, none;
    QVERIFY2(store->jobs({}, &all, &why), qPrintable(why));
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[1].serial, -1);
    QCOMPARE(all[1].code, 0x7003);
    QCOMPARE(all[0].hexFile, QStringLiteral("app, v2.hex"));
    QCOMPARE(all[0].hexSize, 1234);
    QCOMPARE(all[0].seconds, 1.25);
    QCOMPARE(all[2].bench, QStringLiteral("line 4 bench 2"));
    // The store's own clock, UTC, to the millisecond.
    const QDateTime stored = QDateTime::fromString(all[0].storeTime, Qt::ISODateWithMs);
    QVERIFY2(stored.isValid() && qAbs(stored.secsTo(QDateTime::currentDateTimeUtc())) < 600, qPrintable(all[0].storeTime));

    JobRecordFilter bySerial;
    bySerial.serial = 1043;
    QVERIFY2(store->jobs(bySerial, &one, &why), qPrintable(why));
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0].serialText, QStringLiteral("SN1043"));
    JobRecordFilter later;
    later.since = QDateTime::currentDateTime().addSecs(3600);
    QVERIFY2(store->jobs(later, &none, &why), qPrintable(why));
    QCOMPARE(none.size(), 0);
    JobRecordFilter earlier;
    earlier.since = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY2(store->jobs(earlier, &none, &why), qPrintable(why));
    QCOMPARE(none.size(), 3);
}

// 8 processes take 25 numbers each at once: 200 numbers, none twice, none skipped.
void StoreTest::writersAtOnceShareOneSequence()
{
    constexpr int kWriters = 8, kEach = 25;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back(new QProcess);
        writers.back()->start(QStringLiteral(STORE_WRITER_PATH),
                              {url, QString::number(kEach), QStringLiteral("5000"), QStringLiteral("9999")});
    }
    QList<qint64> numbers;
    for (auto &writer : writers) {
        QVERIFY(writer->waitForFinished(120000));
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
        for (const QByteArray &line : writer->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                numbers << line.toLongLong();
    }
    QCOMPARE(numbers.size(), kWriters * kEach);
    const QSet<qint64> distinct(numbers.begin(), numbers.end());
    QCOMPARE(distinct.size(), kWriters * kEach);
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers.first(), 5000);
    QCOMPARE(numbers.last(), 5000 + kWriters * kEach - 1);
}

void StoreTest::unreachableStoreSaysWhy()
{
    StoreLocation away;
    QString why;
    const QString missing = dir.filePath(QStringLiteral("no-such-folder"));
    QVERIFY(parseStoreLocation(kPostgres ? QStringLiteral("postgresql://corvane@localhost/postgres?host=") + missing
                                         : missing + QStringLiteral("/corvane.db"),
                               &away, &why));
    QVERIFY(!RecordStore::open(away, &why));
    QVERIFY2(why.contains(missing), qPrintable(why));
}

QTEST_NAMESPACE_MAIN(StoreTest)
#include "test_store.moc"
