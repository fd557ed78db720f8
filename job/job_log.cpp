// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/job_log.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include "job/isp_thread.h"
#include "job/port_names.h"
#include "parts/lpc_parts.h"
#include "parts/read_protection.h"

namespace {

// Every JobLog in the process appends under this lock, so lines of jobs running at once
// never interleave and only the first writer of a new file writes its header.
QMutex logMutex;

const char kByteOrderMark[] = "\xEF\xBB\xBF";  // spreadsheets then read the file as UTF-8

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QString hexWord(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// ISO 8601 with the local offset, e.g. 2026-12-16T04:30:33+08:00.
QString isoTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

}  // namespace

QString crc32Text(const QByteArray &data)
{
    return hexWord(crc32(data));
}

QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

JobLogEntry jobLogEntryFor(const ISP_thread &job, const QString &chip)
{
    JobLogEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.hexFile = job.filePath;
    QFile hex(job.filePath);
    if (!job.filePath.isEmpty() && hex.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = hex.readAll();
        entry.hexCrc32 = crc32Text(bytes);
        entry.hexSize = bytes.size();
    }
    entry.link = job.useNet ? QStringLiteral("%1:%2").arg(job.netAddress).arg(job.netPort)
                            : resolveSerialPortName(job.portName);
    entry.chip = chip;
    if (!chip.isEmpty()) {
        if (job.newBoot) {
            entry.partId = QStringLiteral("0x") + hexWord(job.deviceType);
            entry.uid = hexWord(job.uid0) + QLatin1Char('-') + hexWord(job.uid1) + QLatin1Char('-')
                        + hexWord(job.uid2);
        } else if (job.partIndex > 0 && job.partIndex < LPC_PART_ROWS) {
            entry.partId = QStringLiteral("0x") + hexWord(lpcPartTable[job.partIndex].partId);
        }
    }
    entry.code = job.lastResult;
    entry.resultText = job.errorText(job.lastResult);
    if (job.imageCrp >= 0)
        entry.crp = QString::fromLatin1(crpLevelName(CrpLevel(job.imageCrp)));
    return entry;
}

QByteArray JobLog::headerLine()
{
    return "time,hex_file,hex_crc32,hex_size,link,chip,part_id,boot_version,uid,"
           "result_code,result_text,seconds,count,crp\r\n";
}

QByteArray JobLog::csvLine(const JobLogEntry &e)
{
    const QList<QByteArray> fields{
        csvField(isoTime(e.time)),
        csvField(e.hexFile),
        csvField(e.hexCrc32),
        e.hexSize < 0 ? QByteArray() : QByteArray::number(e.hexSize),
        csvField(e.link),
        csvField(e.chip),
        csvField(e.partId),
        csvField(e.bootVersion),
        csvField(e.uid),
        // A job stopped on request has no code of the table; its text says so.
        e.code < 0 ? QByteArray() : "0x" + QByteArray::number(e.code, 16).rightJustified(4, '0'),
        csvField(e.resultText),
        QByteArray::number(e.seconds, 'f', 2),
        QByteArray::number(e.count),
        csvField(e.crp),
    };
    return fields.join(',') + "\r\n";
}

bool JobLog::append(const JobLogEntry &entry, QString *why) const
{
    QMutexLocker lock(&logMutex);
    QFile file(filePath);
    // Unbuffered: each line leaves in one write, straight to the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    QByteArray bytes;
    if (file.size() == 0)
        bytes = QByteArray(kByteOrderMark) + headerLine();
    bytes += csvLine(entry);
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written && why)
        *why = file.errorString();
    return written;
}

void JobLog::write(const JobLogEntry &entry) const
{
    QString why;
    if (!append(entry, &why))
        qDebug().noquote().nospace() << "job log: cannot write " << filePath << ": " << why;
}
