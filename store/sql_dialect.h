// SPDX-License-Identifier: GPL-2.0-or-later
// What differs between the two engines the store runs on, and the few helpers every store
// file uses. Internal to store/.
#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace store_sql {

// The store's own time as an SQL expression: UTC, ISO 8601 to the millisecond, so that times
// written by any bench sort and compare as text.
QString nowExpression(bool postgres);

// Runs a prepared query (or text when given); false with the driver's words in *why.
bool run(QSqlQuery &query, QString *why, const QString &text = QString());

// A transaction that writes. SQLite: BEGIN IMMEDIATE takes the write lock at once (waiting up
// to the busy time-out), so two processes never both read and then both write. Rolled back
// unless committed.
class WriteTransaction {
public:
    WriteTransaction(QSqlDatabase db, bool postgres);
    ~WriteTransaction();
    bool begin(QString *why);
    bool commit(QString *why);

private:
    QSqlDatabase db;
    bool postgres;
    bool open = false;
};

}  // namespace store_sql
