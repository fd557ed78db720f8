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

// Qt binds a name at one place only: a statement that uses a value more than once names it
// :name, :name2 and so on.
void bindEach(QSqlQuery &query, const QString &name, const QVariant &value)
{
    query.bindValue(name, value);
    for (int i = 2; i <= 6; ++i) {
        const QString more = name + QString::number(i);
        if (query.lastQuery().contains(more))
            query.bindValue(more, value);
    }
}

// The sequence and the plan's numbers, wherever the statement names them.
void bindSequence(QSqlQuery &query, const SerialSequence &sequence)
{
    bindEach(query, QStringLiteral(":sequence"), sequence.name);
    for (const auto &[name, value] : {std::pair<const char *, qint64>{":first", sequence.first},
                                      {":step", sequence.step}, {":last", sequence.last}}) {
        if (query.lastQuery().contains(QLatin1String(name)))
            bindEach(query, QLatin1String(name), value);
    }
}

// An unnamed sequence is known by its FIRST: "1000..". Stores written before sequences had
// names of their own keep rows named "1000..1999/1" (FIRST..LAST/STEP); both read as unnamed.
bool unnamedFirst(const QString &name, qint64 *first)
{
    const int dots = name.indexOf(QLatin1String(".."));
    if (dots <= 0)
        return false;
    bool ok = false;
    *first = name.left(dots).toLongLong(&ok);
    return ok;
}

// The sequence's row, made on its first use. An unnamed sequence takes over the highest
// number its FIRST's older rows gave out, so no number of theirs comes again.
bool ensureSequence(QSqlQuery &query, const SerialSequence &sequence, QString *why)
{
    query.prepare(QStringLiteral("INSERT INTO serial_sequences (name, next_number, step, last_number)"
                                 " SELECT :sequence, COALESCE((SELECT MAX(next_number - step) FROM serial_sequences"
                                 "   WHERE name LIKE :older), CAST(:first AS BIGINT) - :step) + :step2, :step3, :last"
                                 " WHERE 1 = 1"
                                 " ON CONFLICT (name) DO NOTHING"));
    bindSequence(query, sequence);
    query.bindValue(QStringLiteral(":older"), sequence.named ? QStringLiteral("-") : QString::number(sequence.first) + QStringLiteral("..%"));
    return store_sql::run(query, why);
}

}  // namespace

RecordStore::Reservation RecordStore::reserve(const SerialSequence &sequence, const QString &bench,
                                              const QString &user, qint64 *number, QString *why)
{
    const store_sql::TimedCall timed;
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    // The sequence's row is made once; every later reservation finds it. A lost row (the
    // machine lost its last lazy commits) comes back with the next durable reservation.
    if (!sequencesMade.contains(sequence.name)) {
        QSqlQuery query(db);
        if (!ensureSequence(query, sequence, why))
            return Reservation::Failed;
    }

    const QString now = store_sql::nowExpression(postgres());
    const QString greatest = store_sql::greatestFunction(postgres());
    // The row keeps the highest number ever given out (next_number - step). The next one is
    // above it whatever the plan now says: max(FIRST, highest + STEP), up to LAST. So a plan
    // whose FIRST, STEP or LAST changed never hands out a number twice.
    // (Each use names its values apart: :first, :first3, ...)
    auto nextNumber = [&](const char *firstName, const char *stepName) {
        return QStringLiteral("%1(%2, next_number - step + %3)").arg(greatest, QLatin1String(firstName), QLatin1String(stepName));
    };
    // The reservation is on the disk before the number can reach a chip: a machine that lost
    // it would hand the number out again. What follows it (committed, given back, voided, the
    // job's row) may be lost with the machine's last seconds; the number then stays reserved,
    // which is never handed out again.
    store_sql::WriteTransaction transaction(db, postgres(), store_sql::WriteTransaction::Durable);
    if (!transaction.begin(why))
        return Reservation::Failed;
    bool found = false;
    QSqlQuery query;
    // Runs one kept statement with the sequence, bench and user bound; *found and *number from
    // its answer, if it has one.
    auto take = [&](const QString &text, bool answers) {
        if (!statement(text, &query, why))
            return false;
        bindSequence(query, sequence);
        bindEach(query, QStringLiteral(":bench"), bench);
        bindEach(query, QStringLiteral(":user"), user);
        if (text.contains(QLatin1String(":number")))
            query.bindValue(QStringLiteral(":number"), *number);
        if (!execute(query, text, why))
            return false;
        if (answers) {
            found = query.next();
            if (found)
                *number = query.value(0).toLongLong();
        }
        query.finish();
        return true;
    };
    if (postgres()) {
        // One statement: a number given back first (SKIP LOCKED: one that another bench is
        // taking is left to it), otherwise the sequence's next number (its row lock makes the
        // benches take turns).
        static const QString both = QStringLiteral(
            "WITH given AS (UPDATE serial_numbers SET state = '%1', bench = :bench, os_user = :user,"
            "   part_id = NULL, uid = NULL, reserved_at = %2, settled_at = NULL"
            "  WHERE sequence = :sequence AND state = '%3' AND number = (SELECT number FROM serial_numbers"
            "   WHERE sequence = :sequence2 AND state = '%3' AND number BETWEEN :first2 AND :last2"
            "   ORDER BY number LIMIT 1 FOR UPDATE SKIP LOCKED)"
            "  RETURNING number),"
            " taken AS (UPDATE serial_sequences SET next_number = %4 + :step2, step = :step3, last_number = :last3"
            "  WHERE name = :sequence3 AND %5 <= :last4 AND NOT EXISTS (SELECT 1 FROM given)"
            "  RETURNING next_number - step AS number),"
            " recorded AS (INSERT INTO serial_numbers (sequence, number, state, bench, os_user, reserved_at)"
            "  SELECT :sequence4, number, '%1', :bench2, :user2, %2 FROM taken RETURNING number)"
            " SELECT number FROM given UNION ALL SELECT number FROM recorded")
                                      .arg(QLatin1String(RESERVED), now, QLatin1String(RETURNED),
                                           nextNumber(":first", ":step"), nextNumber(":first3", ":step4"));
        if (!take(both, true))
            return Reservation::Failed;
    } else {
        // SQLite holds the file's write lock from BEGIN IMMEDIATE: the reads and writes below
        // cannot interleave with another bench's.
        static const QString given = QStringLiteral(
            "UPDATE serial_numbers SET state = '%1', bench = :bench, os_user = :user,"
            " part_id = NULL, uid = NULL, reserved_at = %2, settled_at = NULL"
            " WHERE sequence = :sequence AND state = '%3' AND number = (SELECT number FROM serial_numbers"
            "  WHERE sequence = :sequence2 AND state = '%3' AND number BETWEEN :first AND :last"
            "  ORDER BY number LIMIT 1)"
            " RETURNING number").arg(QLatin1String(RESERVED), now, QLatin1String(RETURNED));
        static const QString next = QStringLiteral("UPDATE serial_sequences SET next_number = %1 + :step2, step = :step3,"
                                                   " last_number = :last"
                                                   " WHERE name = :sequence AND %2 <= :last2"
                                                   " RETURNING next_number - step")
                                        .arg(nextNumber(":first", ":step"), nextNumber(":first2", ":step4"));
        static const QString recorded = QStringLiteral(
            "INSERT INTO serial_numbers (sequence, number, state, bench, os_user, reserved_at)"
            " VALUES (:sequence, :number, '%1', :bench, :user, %2)").arg(QLatin1String(RESERVED), now);
        if (!take(given, true))
            return Reservation::Failed;
        if (!found) {
            if (!take(next, true) || (found && !take(recorded, false)))
                return Reservation::Failed;
        }
    }
    if (!transaction.commit(why))
        return Reservation::Failed;
    sequencesMade.insert(sequence.name);
    return found ? Reservation::Reserved : Reservation::UsedUp;
}

bool RecordStore::numbersLeft(const SerialSequence &sequence, bool *left, QString *why)
{
    const store_sql::TimedCall timed;
    const QString text = QStringLiteral("SELECT (SELECT %1(:first, next_number - step + :step) <= :last FROM serial_sequences"
                                        "         WHERE name = :sequence),"
                                        "        EXISTS (SELECT 1 FROM serial_numbers"
                                        "         WHERE sequence = :sequence2 AND state = '%2'"
                                        "          AND number BETWEEN :first2 AND :last2)")
                             .arg(store_sql::greatestFunction(postgres()), QLatin1String(RETURNED));
    QSqlQuery query;
    if (!statement(text, &query, why))
        return false;
    bindSequence(query, sequence);
    if (!execute(query, text, why))
        return false;
    if (!query.next()) {
        query.finish();
        *why = QStringLiteral("no answer to the question for numbers left");
        return false;
    }
    // No row for the sequence yet: all of it is left.
    const bool fresh = query.value(0).isNull();
    *left = (fresh && sequence.first <= sequence.last) || query.value(0).toBool() || query.value(1).toBool();
    query.finish();
    return true;
}

bool RecordStore::overlappingSequence(const SerialSequence &sequence, QString *other, QString *why)
{
    const store_sql::TimedCall timed;
    other->clear();
    static const QString text = QStringLiteral("SELECT name, next_number - step FROM serial_sequences WHERE name <> :sequence");
    QSqlQuery query;
    if (!statement(text, &query, why))
        return false;
    bindSequence(query, sequence);
    if (!execute(query, text, why))
        return false;
    while (query.next()) {
        qint64 first = 0;
        const QString name = query.value(0).toString();
        const qint64 highest = query.value(1).toLongLong();
        // Named sequences are the operator's own: two products may well share numbers.
        if (!unnamedFirst(name, &first) || (!sequence.named && first == sequence.first))
            continue;
        if (highest >= first && first <= sequence.last && sequence.first <= highest) {
            *other = QStringLiteral("%1 (numbers %2 to %3 given out)").arg(name).arg(first).arg(highest);
            break;
        }
    }
    query.finish();
    return true;
}

bool RecordStore::settle(const SerialSequence &sequence, qint64 number, const QString &state,
                         const QString &partId, const QString &uid, QString *why)
{
    const QString text = QStringLiteral("UPDATE serial_numbers SET state = :state, part_id = :part, uid = :uid,"
                                        " settled_at = %1"
                                        " WHERE sequence = :sequence AND number = :number AND state = '%2'")
                             .arg(store_sql::nowExpression(postgres()), QLatin1String(RESERVED));
    QSqlQuery query;
    if (!statement(text, &query, why))
        return false;
    query.bindValue(QStringLiteral(":state"), state);
    query.bindValue(QStringLiteral(":part"), partId.isEmpty() ? QVariant(QVariant::String) : partId);
    query.bindValue(QStringLiteral(":uid"), uid.isEmpty() ? QVariant(QVariant::String) : uid);
    bindSequence(query, sequence);
    query.bindValue(QStringLiteral(":number"), number);
    if (!execute(query, text, why))
        return false;
    const int rows = query.numRowsAffected();
    query.finish();
    if (rows != 1) {
        *why = QStringLiteral("serial number %1 of '%2' is not reserved").arg(number).arg(sequence.name);
        return false;
    }
    return true;
}

bool RecordStore::commit(const SerialSequence &sequence, qint64 number, const QString &partId,
                         const QString &uid, QString *why)
{
    const store_sql::TimedCall timed;
    return settle(sequence, number, QStringLiteral("committed"), partId, uid, why);
}

bool RecordStore::commitWithRecord(const SerialSequence &sequence, qint64 number, const QString &partId,
                                   const QString &uid, const JobRecord &record, qint64 *rowId, QString *why)
{
    const store_sql::TimedCall timed;
    if (postgres() && record.id < 0) {
        const Settlement committing{&sequence, number, partId, uid};
        return writeJob(record, rowId, why, &committing);
    }
    store_sql::WriteTransaction transaction(QSqlDatabase::database(connectionName, false), postgres());
    return transaction.begin(why) && settle(sequence, number, QStringLiteral("committed"), partId, uid, why)
           && writeJob(record, rowId, why) && transaction.commit(why);
}

bool RecordStore::giveBack(const SerialSequence &sequence, qint64 number, QString *why)
{
    const store_sql::TimedCall timed;
    return settle(sequence, number, QLatin1String(RETURNED), QString(), QString(), why);
}

bool RecordStore::voidNumber(const SerialSequence &sequence, qint64 number, QString *why)
{
    const store_sql::TimedCall timed;
    return settle(sequence, number, QStringLiteral("void"), QString(), QString(), why);
}

bool RecordStore::numberState(const SerialSequence &sequence, qint64 number, QString *state, QString *why)
{
    const store_sql::TimedCall timed;
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QStringLiteral("SELECT state FROM serial_numbers WHERE sequence = :sequence AND number = :number"));
    bindSequence(query, sequence);
    query.bindValue(QStringLiteral(":number"), number);
    if (!store_sql::run(query, why))
        return false;
    *state = query.next() ? query.value(0).toString() : QString();
    return true;
}
