// SPDX-License-Identifier: GPL-2.0-or-later
// What differs between the two engines the store runs on, and the few helpers every store
// file uses. Internal to store/.
#pragma once
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace store_sql {

// The store's own time as an SQL expression: UTC, ISO 8601 to the millisecond, so that times
// written by any bench sort and compare as text.
QString nowExpression(bool postgres);

// The larger of two values: GREATEST in PostgreSQL, the scalar max() in SQLite.
QString greatestFunction(bool postgres);

// Runs a prepared query (or text when given); false with the driver's words in *why.
bool run(QSqlQuery &query, QString *why, const QString &text = QString());

// How a connection writes unless told otherwise: a commit returns before it is on the disk
// (SQLite: WAL with synchronous NORMAL; PostgreSQL: synchronous_commit off). A crash of the
// machine can lose the last such commits, never corrupt the store or undo a durable one.
bool setLazyCommits(QSqlDatabase db, bool postgres, QString *why);

// A transaction that writes. SQLite: BEGIN IMMEDIATE takes the write lock at once (waiting up
// to the busy time-out), so two processes never both read and then both write. A Durable one
// returns from commit only when it (and every commit before it) is on the disk. Rolled back
// unless committed.
class WriteTransaction {
public:
    enum Durability { Lazy, Durable };
    WriteTransaction(QSqlDatabase db, bool postgres, Durability durability = Lazy);
    ~WriteTransaction();
    bool begin(QString *why);
    bool commit(QString *why);

private:
    void endDurable();

    QSqlDatabase db;
    bool postgres;
    Durability durability;
    bool open = false;
    bool fullSync = false;  // SQLite: this connection's synchronous is FULL until the end
};

// Adds the time from its making to its end to the process's store time
// (RecordStore::timeSpentNs); one at the top of each of the store's public calls.
class TimedCall {
public:
    TimedCall() { clock.start(); }
    ~TimedCall();
    TimedCall(const TimedCall &) = delete;
    TimedCall &operator=(const TimedCall &) = delete;

private:
    QElapsedTimer clock;
};

}  // namespace store_sql
