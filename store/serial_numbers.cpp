// SPDX-License-Identifier: GPL-2.0-or-later
// Handing out serial numbers. A number given back is handed out again before the sequence
// moves on; every other number is handed out once. PostgreSQL takes each number in one
// statement (the row lock on the sequence, or SKIP LOCKED on a given-back number, keeps two
// benches apart); SQLite takes the file's write lock for the whole reservation.
#include "store/record_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "store/sql_dialect.h"

namespace {

const char RESERVED[] = "reserved";
const char RETURNED[] = "returned";

// Qt binds a name at one place only: a statement that names the sequence more than once says
// :sequence, :sequence2 and so on.
void bindSequence(QSqlQuery &query, const SerialSequence &sequence)
{
    query.bindValue(QStringLiteral(":sequence"), sequence.name);
    for (const char *more : {":sequence2", ":sequence3", ":sequence4"}) {
        if (query.lastQuery().contains(QLatin1String(more)))
            query.bindValue(QLatin1String(more), sequence.name);
    }
}

// The sequence's row, made on its first use.
bool ensureSequence(QSqlQuery &query, const SerialSequence &sequence, QString *why)
{
    query.prepare(QStringLiteral("INSERT INTO serial_sequences (name, next_number, step, last_number)"
                                 " VALUES (:sequence, :first, :step, :last)"
                                 " ON CONFLICT (name) DO NOTHING"));
    bindSequence(query, sequence);
    query.bindValue(QStringLiteral(":first"), sequence.first);
    query.bindValue(QStringLiteral(":step"), sequence.step);
    query.bindValue(QStringLiteral(":last"), sequence.last);
    return store_sql::run(query, why);
}

}  // namespace

RecordStore::Reservation RecordStore::reserve(const SerialSequence &sequence, const QString &bench,
                                              const QString &user, qint64 *number, QString *why)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    QSqlQuery query(db);
    // The sequence's row is made once; every later reservation finds it. A lost row (the
    // machine lost its last lazy commits) comes back with the next durable reservation.
    const bool made = sequencesMade.contains(sequence.name);
    if (!made && !ensureSequence(query, sequence, why))
        return Reservation::Failed;

    const QString now = store_sql::nowExpression(postgres());
    // The reservation is on the disk before the number can reach a chip: a machine that lost
    // it would hand the number out again. What follows it (committed, given back, voided, the
    // job's row) may be lost with the machine's last seconds; the number then stays reserved,
    // which is never handed out again.
    store_sql::WriteTransaction transaction(db, postgres(), store_sql::WriteTransaction::Durable);
    if (!transaction.begin(why))
        return Reservation::Failed;
    bool found = false;
    if (postgres()) {
        // One statement: a number given back first (SKIP LOCKED: one that another bench is
        // taking is left to it), otherwise the sequence's next number (its row lock makes the
        // benches take turns).
        query.prepare(QStringLiteral(
            "WITH given AS (UPDATE serial_numbers SET state = '%1', bench = :bench, os_user = :user,"
            "   part_id = NULL, uid = NULL, reserved_at = %2, settled_at = NULL"
            "  WHERE sequence = :sequence AND state = '%3' AND number = (SELECT number FROM serial_numbers"
            "   WHERE sequence = :sequence2 AND state = '%3' ORDER BY number LIMIT 1 FOR UPDATE SKIP LOCKED)"
            "  RETURNING number),"
            " taken AS (UPDATE serial_sequences SET next_number = next_number + step"
            "  WHERE name = :sequence3 AND next_number <= last_number AND NOT EXISTS (SELECT 1 FROM given)"
            "  RETURNING next_number - step AS number),"
            " recorded AS (INSERT INTO serial_numbers (sequence, number, state, bench, os_user, reserved_at)"
            "  SELECT :sequence4, number, '%1', :bench2, :user2, %2 FROM taken RETURNING number)"
            " SELECT number FROM given UNION ALL SELECT number FROM recorded")
                          .arg(QLatin1String(RESERVED), now, QLatin1String(RETURNED)));
        bindSequence(query, sequence);
        query.bindValue(QStringLiteral(":bench"), bench);
        query.bindValue(QStringLiteral(":user"), user);
        query.bindValue(QStringLiteral(":bench2"), bench);
        query.bindValue(QStringLiteral(":user2"), user);
        if (!store_sql::run(query, why))
            return Reservation::Failed;
        found = query.next();
        if (found)
            *number = query.value(0).toLongLong();
        query.finish();
    } else {
        // SQLite holds the file's write lock from BEGIN IMMEDIATE: the reads and writes below
        // cannot interleave with another bench's.
        query.prepare(QStringLiteral(
            "UPDATE serial_numbers SET state = '%1', bench = :bench, os_user = :user,"
            " part_id = NULL, uid = NULL, reserved_at = %2, settled_at = NULL"
            " WHERE sequence = :sequence AND state = '%3' AND number = (SELECT number FROM serial_numbers"
            "  WHERE sequence = :sequence2 AND state = '%3' ORDER BY number LIMIT 1)"
            " RETURNING number").arg(QLatin1String(RESERVED), now, QLatin1String(RETURNED)));
        bindSequence(query, sequence);
        query.bindValue(QStringLiteral(":bench"), bench);
        query.bindValue(QStringLiteral(":user"), user);
        if (!store_sql::run(query, why))
            return Reservation::Failed;
        found = query.next();
        if (found)
            *number = query.value(0).toLongLong();
        query.finish();
        if (!found) {
            query.prepare(QStringLiteral(
                "INSERT INTO serial_numbers (sequence, number, state, bench, os_user, reserved_at)"
                " SELECT name, next_number, '%1', :bench, :user, %2 FROM serial_sequences"
                "  WHERE name = :sequence AND next_number <= last_number"
                " RETURNING number").arg(QLatin1String(RESERVED), now));
            bindSequence(query, sequence);
            query.bindValue(QStringLiteral(":bench"), bench);
            query.bindValue(QStringLiteral(":user"), user);
            if (!store_sql::run(query, why))
                return Reservation::Failed;
            found = query.next();
            if (found)
                *number = query.value(0).toLongLong();
            query.finish();
            if (found) {
                query.prepare(QStringLiteral("UPDATE serial_sequences SET next_number = next_number + step"
                                             " WHERE name = :sequence"));
                bindSequence(query, sequence);
                if (!store_sql::run(query, why))
                    return Reservation::Failed;
            }
        }
    }
    if (!transaction.commit(why))
        return Reservation::Failed;
    sequencesMade.insert(sequence.name);
    return found ? Reservation::Reserved : Reservation::UsedUp;
}

bool RecordStore::numbersLeft(const SerialSequence &sequence, bool *left, QString *why)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QStringLiteral("SELECT (SELECT next_number <= last_number FROM serial_sequences"
                                 "         WHERE name = :sequence),"
                                 "        EXISTS (SELECT 1 FROM serial_numbers"
                                 "         WHERE sequence = :sequence2 AND state = '%1')")
                      .arg(QLatin1String(RETURNED)));
    bindSequence(query, sequence);
    if (!store_sql::run(query, why))
        return false;
    if (!query.next()) {
        *why = QStringLiteral("no answer to the question for numbers left");
        return false;
    }
    // No row for the sequence yet: all of it is left.
    const bool fresh = query.value(0).isNull();
    *left = (fresh && sequence.first <= sequence.last) || query.value(0).toBool() || query.value(1).toBool();
    return true;
}

bool RecordStore::settle(const SerialSequence &sequence, qint64 number, const QString &state,
                         const QString &partId, const QString &uid, QString *why)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QStringLiteral("UPDATE serial_numbers SET state = :state, part_id = :part, uid = :uid,"
                                 " settled_at = %1"
                                 " WHERE sequence = :sequence AND number = :number AND state = '%2'")
                      .arg(store_sql::nowExpression(postgres()), QLatin1String(RESERVED)));
    query.bindValue(QStringLiteral(":state"), state);
    query.bindValue(QStringLiteral(":part"), partId.isEmpty() ? QVariant(QVariant::String) : partId);
    query.bindValue(QStringLiteral(":uid"), uid.isEmpty() ? QVariant(QVariant::String) : uid);
    bindSequence(query, sequence);
    query.bindValue(QStringLiteral(":number"), number);
    if (!store_sql::run(query, why))
        return false;
    if (query.numRowsAffected() != 1) {
        *why = QStringLiteral("serial number %1 of '%2' is not reserved").arg(number).arg(sequence.name);
        return false;
    }
    return true;
}

bool RecordStore::commit(const SerialSequence &sequence, qint64 number, const QString &partId,
                         const QString &uid, QString *why)
{
    return settle(sequence, number, QStringLiteral("committed"), partId, uid, why);
}

bool RecordStore::giveBack(const SerialSequence &sequence, qint64 number, QString *why)
{
    return settle(sequence, number, QLatin1String(RETURNED), QString(), QString(), why);
}

bool RecordStore::voidNumber(const SerialSequence &sequence, qint64 number, QString *why)
{
    return settle(sequence, number, QStringLiteral("void"), QString(), QString(), why);
}

bool RecordStore::numberState(const SerialSequence &sequence, qint64 number, QString *state, QString *why)
{
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QStringLiteral("SELECT state FROM serial_numbers WHERE sequence = :sequence AND number = :number"));
    bindSequence(query, sequence);
    query.bindValue(QStringLiteral(":number"), number);
    if (!store_sql::run(query, why))
        return false;
    *state = query.next() ? query.value(0).toString() : QString();
    return true;
}
