// SPDX-License-Identifier: GPL-2.0-or-later
// One row per programming job, and reading them back for the records command.
#include "store/record_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <atomic>

#include "store/sql_dialect.h"

namespace {

std::atomic<bool> failNextJobRow{false};

QVariant orNull(const QString &text)
{
    return text.isNull() ? QVariant(QVariant::String) : QVariant(text);
}

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

}  // namespace

void RecordStore::failNextJobRowForTest()
{
    failNextJobRow = true;
}

bool RecordStore::addJob(const JobRecord &record, QString *why)
{
    const store_sql::TimedCall timed;
    qint64 rowId = -1;
    return writeJob(record, &rowId, why);
}

bool RecordStore::writeJob(const JobRecord &r, qint64 *rowId, QString *why, const Settlement *committing)
{
    if (failNextJobRow.exchange(false)) {
        *why = QStringLiteral("the job row was not written (test fault)");
        return false;
    }
    // The job's end wrote the row with the number's commit; the caller completes it.
    static const QString update = QStringLiteral(
        "UPDATE jobs SET time = :time, hex_file = :hex_file, hex_crc32 = :hex_crc32, hex_size = :hex_size,"
        " link = :link, chip = :chip, part_id = :part_id, boot_version = :boot_version, uid = :uid,"
        " result_code = :result_code, result_text = :result_text, seconds = :seconds, count = :count,"
        " crp = :crp, serial = :serial, serial_text = :serial_text, bench = :bench, os_user = :user"
        " WHERE id = :id");
    const QString now = store_sql::nowExpression(postgres());
    const QString columns = QStringLiteral(
        "INSERT INTO jobs (store_time, time, hex_file, hex_crc32, hex_size, link, chip, part_id,"
        " boot_version, uid, result_code, result_text, seconds, count, crp, serial, serial_text, bench, os_user)");
    QString text;
    if (r.id >= 0) {
        text = update;
    } else if (committing) {
        // PostgreSQL: the number's commit and its row in one statement, so in one exchange and
        // one transaction of their own; no row when the number is not reserved. (The values
        // are typed: a SELECT list does not take the columns' types as VALUES does.)
        text = (QStringLiteral(
            "WITH settled AS (UPDATE serial_numbers SET state = 'committed', part_id = :number_part,"
            "  uid = :number_uid, settled_at = %1"
            "  WHERE sequence = :sequence AND number = :number AND state = 'reserved' RETURNING number) ")
            + columns + QStringLiteral(
            " SELECT %1, :time, :hex_file, :hex_crc32, CAST(:hex_size AS BIGINT), :link, :chip, :part_id,"
            " :boot_version, :uid, CAST(:result_code AS INTEGER), :result_text, CAST(:seconds AS DOUBLE PRECISION),"
            " CAST(:count AS INTEGER), :crp, CAST(:serial AS BIGINT), :serial_text, :bench, :user FROM settled"
            " RETURNING id")).arg(now);
    } else {
        text = columns + QStringLiteral(
            " VALUES (%1, :time, :hex_file, :hex_crc32, :hex_size, :link, :chip, :part_id, :boot_version,"
            " :uid, :result_code, :result_text, :seconds, :count, :crp, :serial, :serial_text, :bench, :user)"
            " RETURNING id").arg(now);
    }
    QSqlQuery query;
    if (!statement(text, &query, why))
        return false;
    if (r.id >= 0)
        query.bindValue(QStringLiteral(":id"), r.id);
    if (committing && r.id < 0) {
        query.bindValue(QStringLiteral(":number_part"), orNull(committing->partId.isEmpty() ? QString() : committing->partId));
        query.bindValue(QStringLiteral(":number_uid"), orNull(committing->uid.isEmpty() ? QString() : committing->uid));
        query.bindValue(QStringLiteral(":sequence"), committing->sequence->name);
        query.bindValue(QStringLiteral(":number"), committing->number);
    }
    query.bindValue(QStringLiteral(":time"), r.time);
    query.bindValue(QStringLiteral(":hex_file"), orNull(r.hexFile));
    query.bindValue(QStringLiteral(":hex_crc32"), orNull(r.hexCrc32));
    query.bindValue(QStringLiteral(":hex_size"), r.hexSize < 0 ? QVariant(QVariant::LongLong) : QVariant(r.hexSize));
    query.bindValue(QStringLiteral(":link"), orNull(r.link));
    query.bindValue(QStringLiteral(":chip"), orNull(r.chip));
    query.bindValue(QStringLiteral(":part_id"), orNull(r.partId));
    query.bindValue(QStringLiteral(":boot_version"), orNull(r.bootVersion));
    query.bindValue(QStringLiteral(":uid"), orNull(r.uid));
    query.bindValue(QStringLiteral(":result_code"), r.code);
    query.bindValue(QStringLiteral(":result_text"), orNull(r.resultText));
    query.bindValue(QStringLiteral(":seconds"), r.seconds);
    query.bindValue(QStringLiteral(":count"), r.count);
    query.bindValue(QStringLiteral(":crp"), orNull(r.crp));
    query.bindValue(QStringLiteral(":serial"), r.serial < 0 ? QVariant(QVariant::LongLong) : QVariant(r.serial));
    query.bindValue(QStringLiteral(":serial_text"), orNull(r.serialText));
    query.bindValue(QStringLiteral(":bench"), orNull(r.bench));
    query.bindValue(QStringLiteral(":user"), orNull(r.user));
    if (!execute(query, text, why))
        return false;
    *rowId = r.id >= 0 ? r.id : (query.next() ? query.value(0).toLongLong() : -1);
    query.finish();
    if (committing && *rowId < 0) {
        *why = QStringLiteral("serial number %1 of '%2' is not reserved").arg(committing->number).arg(committing->sequence->name);
        return false;
    }
    return true;
}

bool RecordStore::jobs(const JobRecordFilter &filter, QList<JobRecord> *records, QString *why)
{
    const store_sql::TimedCall timed;
    QString text = QStringLiteral(
        "SELECT time, hex_file, hex_crc32, hex_size, link, chip, part_id, boot_version, uid,"
        " result_code, result_text, seconds, count, crp, serial, serial_text, bench, os_user, store_time"
        " FROM jobs WHERE 1 = 1");
    if (filter.since.isValid())
        text += QStringLiteral(" AND store_time >= :since");
    if (filter.serial >= 0)
        text += QStringLiteral(" AND serial = :serial");
    text += QStringLiteral(" ORDER BY id");
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.setForwardOnly(true);
    query.prepare(text);
    if (filter.since.isValid())
        query.bindValue(QStringLiteral(":since"), utcText(filter.since));
    if (filter.serial >= 0)
        query.bindValue(QStringLiteral(":serial"), filter.serial);
    if (!store_sql::run(query, why))
        return false;
    while (query.next()) {
        JobRecord r;
        int column = 0;
        auto next = [&] { return query.value(column++); };
        r.time = next().toString();
        r.hexFile = next().toString();
        r.hexCrc32 = next().toString();
        const QVariant size = next();
        r.hexSize = size.isNull() ? -1 : size.toLongLong();
        r.link = next().toString();
        r.chip = next().toString();
        r.partId = next().toString();
        r.bootVersion = next().toString();
        r.uid = next().toString();
        r.code = next().toInt();
        r.resultText = next().toString();
        r.seconds = next().toDouble();
        r.count = next().toInt();
        r.crp = next().toString();
        const QVariant serial = next();
        r.serial = serial.isNull() ? -1 : serial.toLongLong();
        r.serialText = next().toString();
        r.bench = next().toString();
        r.user = next().toString();
        r.storeTime = next().toString();
        records->append(r);
    }
    return true;
}
