// SPDX-License-Identifier: GPL-2.0-or-later
// The record store: serial numbers handed out so that no number reaches two chips, and one
// row per programming job. One RecordStore is one connection, used only on the thread that
// opened it (one after the other by the runs of one job thread object); every process and
// job thread keeps its own open from job to job, and the database keeps them apart. The
// statements a job runs are prepared once per connection and run again with new values.
#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>

#include "store/store_location.h"

// The numbers of a serial plan: first, first + step, ... up to last. Benches whose plans have
// the same name share one sequence. The store keeps the highest number each sequence gave out
// and hands out only numbers above it, whatever first, step and last say now.
struct SerialSequence {
    QString name;
    bool named = false;  // by the plan's SEQUENCE; else known by its FIRST ("1000..")
    qint64 first = 0;
    qint64 step = 1;
    qint64 last = 0;
};

// One job as the store keeps it: the job log's columns, then what only the store has.
struct JobRecord {
    QString time;  // when the job ended, ISO 8601 with the local offset
    QString hexFile;
    QString hexCrc32;
    qint64 hexSize = -1;
    QString link;
    QString chip;
    QString partId;
    QString bootVersion;
    QString uid;
    int code = 0;
    QString resultText;
    double seconds = 0;
    int count = 0;
    QString crp;         // the image's code read protection level; empty when not read
    qint64 serial = -1;  // -1: the job had no serial number
    QString serialText;  // the number as written into the chip
    QString bench;
    QString user;
    QString storeTime;   // set by the store: its own clock, UTC, when the row was written
    qint64 id = -1;      // the store's row, when the job's end already wrote it; -1: none yet
};

struct JobRecordFilter {
    QDateTime since;     // invalid: from the first record
    qint64 serial = -1;  // -1: any
};

class RecordStore {
public:
    ~RecordStore();
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    // ReadWrite connects (an SQLite file is created when missing) and makes the tables that
    // are missing. ReadOnly (reading the records) changes nothing: a store that does not
    // exist is refused, and the connection cannot write. Null, with the reason, when the store
    // cannot be reached.
    enum class Access { ReadWrite, ReadOnly };
    static std::unique_ptr<RecordStore> open(const StoreLocation &location, QString *why,
                                             Access access = Access::ReadWrite);

    const StoreLocation &location() const { return where; }
    // SQLite: the file at the location is still the one this connection has open, not moved,
    // replaced or deleted since (a kept connection would go on writing into the old one while
    // every other bench uses the new). PostgreSQL: always true.
    bool stillAtLocation() const;

    // ---- serial numbers (serial_numbers.cpp). A number is reserved, then committed (it is
    // in a chip), given back (nothing was written: the next reservation takes it again) or
    // voided (it may be in a chip: never handed out again).
    enum class Reservation { Reserved, UsedUp, Failed };
    Reservation reserve(const SerialSequence &sequence, const QString &bench, const QString &user,
                        qint64 *number, QString *why);
    // False when the store cannot be asked; *left: a reservation would find a number.
    bool numbersLeft(const SerialSequence &sequence, bool *left, QString *why);
    // False when the store cannot be asked; *other: an unnamed sequence (known by its FIRST)
    // other than this one that gave out numbers inside this plan's FIRST..LAST, empty if none.
    bool overlappingSequence(const SerialSequence &sequence, QString *other, QString *why);
    bool commit(const SerialSequence &sequence, qint64 number, const QString &partId,
                const QString &uid, QString *why);
    // commit and addJob in one transaction: a committed number always has its job row.
    // *rowId: the row, for the caller to complete with what only it knows (addJob with id).
    bool commitWithRecord(const SerialSequence &sequence, qint64 number, const QString &partId,
                          const QString &uid, const JobRecord &record, qint64 *rowId, QString *why);
    bool giveBack(const SerialSequence &sequence, qint64 number, QString *why);
    bool voidNumber(const SerialSequence &sequence, qint64 number, QString *why);
    // "reserved", "committed", "returned" or "void"; empty for a number never handed out.
    bool numberState(const SerialSequence &sequence, qint64 number, QString *state, QString *why);

    // ---- job records (job_records.cpp). A record with an id rewrites that row.
    bool addJob(const JobRecord &record, QString *why);
    // Tests only: the next job row fails as if the process died before writing it.
    static void failNextJobRowForTest();
    bool jobs(const JobRecordFilter &filter, QList<JobRecord> *records, QString *why);

    // Nanoseconds this process has spent inside the store's calls (open included), every
    // store and thread together: what the store itself costs the jobs, apart from theirs.
    static qint64 timeSpentNs();

private:
    RecordStore(const StoreLocation &location, const QString &connection);
    bool prepareSchema(QString *why);
    bool settle(const SerialSequence &sequence, qint64 number, const QString &state,
                const QString &partId, const QString &uid, QString *why);
    bool postgres() const { return where.kind == StoreLocation::Postgres; }
    // The number a new job row commits along with it (PostgreSQL: in the same statement).
    struct Settlement {
        const SerialSequence *sequence;
        qint64 number;
        QString partId, uid;
    };
    bool writeJob(const JobRecord &record, qint64 *rowId, QString *why, const Settlement *committing = nullptr);
    // The statement, prepared on this connection at its first use and kept (on PostgreSQL a
    // prepared statement saves the server's parse and plan, and a prepare and a deallocate
    // round trip, at every later use). The caller binds every value anew.
    bool statement(const QString &text, QSqlQuery *query, QString *why);
    // Runs a kept statement and leaves it ready for the next use; one that failed is dropped,
    // so that the next use prepares it again.
    bool execute(QSqlQuery &query, const QString &text, QString *why);

    StoreLocation where;
    QString connectionName;
    // The connection itself, so that it can be closed from any thread (Qt hands a named
    // connection only to the thread that made it).
    QSqlDatabase database;
    QSet<QString> sequencesMade;  // sequences whose row this connection has seen in the store
    QHash<QString, QSqlQuery> statements;  // by their text
    quint64 fileDevice = 0, fileInode = 0;  // SQLite: the file opened
};
