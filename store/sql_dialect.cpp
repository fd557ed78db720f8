// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/sql_dialect.h"

#include <QSqlError>

namespace store_sql {

QString nowExpression(bool postgres)
{
    // clock_timestamp() moves on within a transaction, whereas now() would repeat the
    // transaction's start time.
    if (postgres)
        return QStringLiteral("to_char(clock_timestamp() AT TIME ZONE 'UTC', "
                              "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')");
    return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
}

QString greatestFunction(bool postgres)
{
    return postgres ? QStringLiteral("GREATEST") : QStringLiteral("MAX");
}

bool run(QSqlQuery &query, QString *why, const QString &text)
{
    // Without text, the statement prepared earlier runs with its bound values; with text, that
    // text runs directly.
    const bool ok = text.isEmpty() ? query.exec() : query.exec(text);
    // On success *why keeps what it held; why may be null. The message quotes at most 40
    // characters of the statement, its line breaks and runs of spaces collapsed.
    if (!ok && why)
        *why = QStringLiteral("%1 (%2...)").arg(query.lastError().text().trimmed(),
                                                query.lastQuery().simplified().left(40));
    return ok;
}

bool setLazyCommits(QSqlDatabase db, bool postgres, QString *why)
{
    QSqlQuery query(db);
    return run(query, why, postgres ? QStringLiteral("SET synchronous_commit TO off")
                                    : QStringLiteral("PRAGMA synchronous=NORMAL"));
}

WriteTransaction::WriteTransaction(QSqlDatabase database, bool isPostgres, Durability durable)
    : db(std::move(database)), postgres(isPostgres), durability(durable)
{
}

WriteTransaction::~WriteTransaction()
{
    // The rollback comes before endDurable(), because SQLite does not change synchronous inside a
    // transaction.
    if (open) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("ROLLBACK"));
    }
    endDurable();
}

bool WriteTransaction::begin(QString *why)
{
    QSqlQuery query(db);
    // SQLite takes the level only outside a transaction; PostgreSQL for this transaction alone.
    if (durability == Durable && !postgres) {
        if (!run(query, why, QStringLiteral("PRAGMA synchronous=FULL")))
            return false;
        // Set before BEGIN IMMEDIATE is tried, so that the destructor restores NORMAL even when
        // the lock is not obtained.
        fullSync = true;
    }
    QString text = postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    // SET LOCAL ends with the transaction, so PostgreSQL leaves fullSync false and has nothing to
    // restore.
    if (durability == Durable && postgres)
        text += QStringLiteral("; SET LOCAL synchronous_commit TO on");  // one round trip
    open = run(query, why, text);
    // *why already holds the first error; this result is not looked at.
    if (!open && postgres)
        query.exec(QStringLiteral("ROLLBACK"));  // a BEGIN that went through before the failure
    return open;
}

bool WriteTransaction::commit(QString *why)
{
    QSqlQuery query(db);
    if (!run(query, why, QStringLiteral("COMMIT")))
        return false;  // still open: the destructor rolls back
    open = false;
    endDurable();
    return true;
}

void WriteTransaction::endDurable()
{
    // After a durable commit the destructor calls this again; the cleared flag makes that second
    // call do nothing.
    if (!fullSync)
        return;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    fullSync = false;
}

}  // namespace store_sql
