// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/records_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "job/job_log.h"

QByteArray recordsCsv(const QList<JobRecord> &records)
{
    // The job log's columns (serial and serial_text last), then the store's own.
    QByteArray text = JobLog::headerLine().trimmed() + ",bench,user,store_time\n";
    for (const JobRecord &r : records) {
        const QList<QByteArray> fields{
            csvField(r.time),
            csvField(r.hexFile),
            csvField(r.hexCrc32),
            r.hexSize < 0 ? QByteArray() : QByteArray::number(r.hexSize),
            csvField(r.link),
            csvField(r.chip),
            csvField(r.partId),
            csvField(r.bootVersion),
            csvField(r.uid),
            resultCodeField(r.code).toUtf8(),
            csvField(r.resultText),
            QByteArray::number(r.seconds, 'f', 2),
            QByteArray::number(r.count),
            csvField(r.crp),
            r.serial < 0 ? QByteArray() : QByteArray::number(r.serial),
            csvField(r.serialText),
            csvField(r.bench),
            csvField(r.user),
            csvField(r.storeTime),
        };
        text += fields.join(',') + '\n';
    }
    return text;
}

QByteArray recordsJson(const QList<JobRecord> &records)
{
    QJsonArray array;
    for (const JobRecord &r : records) {
        QJsonObject row{
            {QStringLiteral("time"), r.time},
            {QStringLiteral("hex_file"), r.hexFile},
            {QStringLiteral("hex_crc32"), r.hexCrc32},
            {QStringLiteral("hex_size"), r.hexSize < 0 ? QJsonValue() : QJsonValue(double(r.hexSize))},
            {QStringLiteral("link"), r.link},
            {QStringLiteral("chip"), r.chip},
            {QStringLiteral("part_id"), r.partId},
            {QStringLiteral("boot_version"), r.bootVersion},
            {QStringLiteral("uid"), r.uid},
            {QStringLiteral("result_code"), resultCodeField(r.code)},
            {QStringLiteral("result_text"), r.resultText},
            {QStringLiteral("seconds"), r.seconds},
            {QStringLiteral("count"), r.count},
            {QStringLiteral("crp"), r.crp},
            {QStringLiteral("serial"), r.serial < 0 ? QJsonValue() : QJsonValue(double(r.serial))},
            {QStringLiteral("serial_text"), r.serialText},
            {QStringLiteral("bench"), r.bench},
            {QStringLiteral("user"), r.user},
            {QStringLiteral("store_time"), r.storeTime},
        };
        array.append(row);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
