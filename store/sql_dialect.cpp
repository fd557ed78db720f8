// SPDX-License-Identifier: GPL-2.0-or-later
#include "store/sql_dialect.h"

#include <QSqlError>

namespace store_sql {

QString nowExpression(bool postgres)
{
    if (postgres)
        return QStringLiteral("to_char(clock_timestamp() AT TIME ZONE 'UTC', "
                              "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')");
    return QStringLiteral("strftime('%Y-%m-%dT%H:%M:%fZ', 'now')");
}

bool run(QSqlQuery &query, QString *why, const QString &text)
{
    const bool ok = text.isEmpty() ? query.exec() : query.exec(text);
    if (!ok && why)
        *why = QStringLiteral("%1 (%2...)").arg(query.lastError().text().trimmed(),
                                                query.lastQuery().simplified().left(40));
    return ok;
}

WriteTransaction::WriteTransaction(QSqlDatabase database, bool isPostgres)
    : db(std::move(database)), postgres(isPostgres)
{
}

WriteTransaction::~WriteTransaction()
{
    if (open) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("ROLLBACK"));
    }
}

bool WriteTransaction::begin(QString *why)
{
    QSqlQuery query(db);
    open = run(query, why, postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    return open;
}

bool WriteTransaction::commit(QString *why)
{
    QSqlQuery query(db);
    if (!run(query, why, QStringLiteral("COMMIT")))
        return false;  // still open: the destructor rolls back
    open = false;
    return true;
}

}  // namespace store_sql
