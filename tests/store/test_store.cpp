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

}  // namespace

class StoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void numbersReservedSettledAndReused();
    void settlingNeedsAReservedNumber();
    void jobRecordsFiltered();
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
