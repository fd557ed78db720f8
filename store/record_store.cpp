// SPDX-License-Identifier: GPL-2.0-or-later
// Connecting to the store and making its tables.
#include "store/record_store.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <sys/stat.h>

#include "store/sql_dialect.h"

namespace {

// Several processes may wait for one SQLite file; a job waits this long for its turn.
constexpr int SQLITE_BUSY_TIMEOUT_MS = 10000;
constexpr int WAL_RETRY_MS = 20;
// A PostgreSQL server that does not answer must not hold a bench for long.
constexpr int POSTGRES_CONNECT_TIMEOUT_S = 5;
// Serialises the schema set-up of benches that start at the same moment (any fixed key).
constexpr int SCHEMA_LOCK_KEY = 0x2317;

QAtomicInt connectionCounter;

// The device and inode of a file; false when it is not there.
bool fileIdentity(const QString &path, quint64 *device, quint64 *inode)
{
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *device = quint64(status.st_dev);
    *inode = quint64(status.st_ino);
    return true;
}
std::atomic<qint64> storeTimeNs{0};

QStringList schema(bool postgres)
{
    const QString jobId = postgres ? QStringLiteral("id BIGSERIAL PRIMARY KEY")
                                   : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS serial_sequences ("
                       " name TEXT PRIMARY KEY,"
                       " next_number BIGINT NOT NULL,"
                       " step BIGINT NOT NULL,"
                       " last_number BIGINT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS serial_numbers ("
                       " sequence TEXT NOT NULL,"
                       " number BIGINT NOT NULL,"
                       " state TEXT NOT NULL,"
                       " bench TEXT NOT NULL,"
                       " os_user TEXT NOT NULL,"
                       " part_id TEXT,"
                       " uid TEXT,"
                       " reserved_at TEXT NOT NULL,"
                       " settled_at TEXT,"
                       " PRIMARY KEY (sequence, number))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS serial_numbers_by_state"
                       " ON serial_numbers (sequence, state, number)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS jobs (") + jobId
            + QStringLiteral(", store_time TEXT NOT NULL,"
                             " time TEXT, hex_file TEXT, hex_crc32 TEXT, hex_size BIGINT,"
                             " link TEXT, chip TEXT, part_id TEXT, boot_version TEXT, uid TEXT,"
                             " result_code INTEGER, result_text TEXT, seconds DOUBLE PRECISION,"
                             " count INTEGER, crp TEXT, serial BIGINT, serial_text TEXT, bench TEXT,"
                             " os_user TEXT)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS jobs_by_serial ON jobs (serial)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS jobs_by_time ON jobs (store_time)"),
    };
}

}  // namespace

RecordStore::RecordStore(const StoreLocation &location, const QString &connection)
    : where(location), connectionName(connection)
{
}

namespace store_sql {

TimedCall::~TimedCall()
{
    storeTimeNs += clock.nsecsElapsed();
}

}  // namespace store_sql

qint64 RecordStore::timeSpentNs()
{
    return storeTimeNs;
}

RecordStore::~RecordStore()
{
    statements.clear();  // the prepared statements go before their connection
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

std::unique_ptr<RecordStore> RecordStore::open(const StoreLocation &location, QString *why, Access access)
{
    const store_sql::TimedCall timed;
    const bool readOnly = access == Access::ReadOnly;
    if (readOnly && location.kind == StoreLocation::Sqlite && !QFileInfo(location.path).isFile()) {
        *why = QStringLiteral("the store %1 does not exist").arg(location.text());
        return nullptr;
    }
    const bool postgres = location.kind == StoreLocation::Postgres;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *why = QStringLiteral("QtSql has no %1 driver (install %2)")
                   .arg(driver, postgres ? QStringLiteral("libqt5sql5-psql") : QStringLiteral("libqt5sql5-sqlite"));
        return nullptr;
    }
    const QString name = QStringLiteral("corvane-store-%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    std::unique_ptr<RecordStore> store(new RecordStore(location, name));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        if (postgres) {
            if (!location.host.isEmpty())
                db.setHostName(location.host);
            if (location.port > 0)
                db.setPort(location.port);
            db.setDatabaseName(location.database);
            if (!location.user.isEmpty())
                db.setUserName(location.user);
            // No password is set: libpq takes it from its password file, or needs none.
            QString options = QStringLiteral("connect_timeout=%1;application_name=corvane").arg(POSTGRES_CONNECT_TIMEOUT_S);
            if (readOnly)
                options += QStringLiteral(";options='-cdefault_transaction_read_only=on'");
            db.setConnectOptions(options);
        } else {
            db.setDatabaseName(location.path);
            QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SQLITE_BUSY_TIMEOUT_MS);
            if (readOnly)
                options += QStringLiteral(";QSQLITE_OPEN_READONLY");
            db.setConnectOptions(options);
        }
        store->database = db;
        if (!db.open()) {
            *why = QStringLiteral("cannot open the store %1: %2")
                       .arg(maskStorePassword(location.text()), db.lastError().text().trimmed());
            return nullptr;
        }
        if (!postgres)
            fileIdentity(location.path, &store->fileDevice, &store->fileInode);
    }
    if (readOnly) {
        if (!QSqlDatabase::database(name, false).tables().contains(QStringLiteral("jobs"))) {
            *why = QStringLiteral("the store %1 holds no job records").arg(location.text());
            return nullptr;
        }
        return store;
    }
    // SQLite answers some steps of a file that other processes are switching or checkpointing
    // with "locked" at once, without its busy wait: the set-up waits its turn here.
    QString problem;
    QElapsedTimer waited;
    waited.start();
    while (!store->prepareSchema(&problem)) {
        if (postgres || !problem.contains(QLatin1String("database is locked"))
            || waited.elapsed() > SQLITE_BUSY_TIMEOUT_MS) {
            *why = QStringLiteral("the store %1 cannot be used: %2").arg(maskStorePassword(location.text()), problem);
            return nullptr;
        }
        QThread::msleep(WAL_RETRY_MS);
    }
    return store;
}

bool RecordStore::stillAtLocation() const
{
    if (postgres())
        return true;
    quint64 device = 0, inode = 0;
    return fileIdentity(where.path, &device, &inode) && device == fileDevice && inode == fileInode;
}

bool RecordStore::prepareSchema(QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    const QStringList tables = db.tables();
    const bool complete = tables.contains(QStringLiteral("serial_sequences"))
                          && tables.contains(QStringLiteral("serial_numbers"))
                          && tables.contains(QStringLiteral("jobs"));
    QSqlQuery query(db);
    // Readers never wait for a writer.
    if (!postgres() && !store_sql::run(query, why, QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    query.finish();
    if (!store_sql::setLazyCommits(db, postgres(), why))
        return false;
    if (complete)
        return true;
    store_sql::WriteTransaction transaction(db, postgres());
    if (!transaction.begin(why))
        return false;
    if (postgres()
        && !store_sql::run(query, why, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SCHEMA_LOCK_KEY)))
        return false;
    for (const QString &statement : schema(postgres())) {
        if (!store_sql::run(query, why, statement))
            return false;
    }
    query.finish();
    return transaction.commit(why);
}

bool RecordStore::statement(const QString &text, QSqlQuery *query, QString *why)
{
    const auto kept = statements.constFind(text);
    if (kept != statements.constEnd()) {
        *query = *kept;
        return true;
    }
    QSqlQuery prepared(QSqlDatabase::database(connectionName, false));
    prepared.setForwardOnly(true);
    if (!prepared.prepare(text)) {
        *why = QStringLiteral("%1 (%2...)").arg(prepared.lastError().text().trimmed(), text.simplified().left(40));
        return false;
    }
    statements.insert(text, prepared);
    *query = prepared;
    return true;
}

bool RecordStore::execute(QSqlQuery &query, const QString &text, QString *why)
{
    if (store_sql::run(query, why))
        return true;
    query.finish();
    statements.remove(text);
    return false;
}
