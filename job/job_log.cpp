// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/job_log.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstring>

#include "job/error_codes.h"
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

}  // namespace

QString jobLogTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QString crc32Text(const QByteArray &data)
{
    return hexWord(crc32(data));
}

QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // OWASP's advice against CSV injection: a cell beginning with one of these is a formula
    // (or a DDE call) to Excel and LibreOffice; the apostrophe makes it text.
    static const char kFormulaStart[] = "=+-@\t\r";
    if (!bytes.isEmpty() && bytes.at(0) != 0 && strchr(kFormulaStart, bytes.at(0)) != nullptr)
        bytes.prepend('\'');
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

QString resultCodeField(int code)
{
    if (code == JOB_CANCELLED)
        return QStringLiteral("cancelled");
    return code < 0 ? QString() : QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
}

QString chipPartIdText(const ISP_thread &job)
{
    if (job.newBoot)
        return QStringLiteral("0x") + hexWord(job.deviceType);
    if (job.partIndex > 0 && job.partIndex < LPC_PART_ROWS)
        return QStringLiteral("0x") + hexWord(lpcPartTable[job.partIndex].partId);
    return QString();
}

QString chipUidText(const ISP_thread &job)
{
    if (job.newBoot)
        return hexWord(job.uid0) + QLatin1Char('-') + hexWord(job.uid1) + QLatin1Char('-') + hexWord(job.uid2);
    return job.romSerialNumber;
}

JobLogEntry jobLogEntryFor(const ISP_thread &job, const QString &chip)
{
    JobLogEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.hexFile = job.filePath;
    // What the job read and converted; the file may have been replaced since.
    entry.hexCrc32 = job.hexCrc32;
    entry.hexSize = job.hexSize;
    entry.link = job.useNet ? QStringLiteral("%1:%2").arg(job.netAddress).arg(job.netPort)
                            : resolveSerialPortName(job.portName);
    entry.chip = chip;
    if (!chip.isEmpty()) {
        entry.partId = chipPartIdText(job);
        entry.uid = chipUidText(job);
    }
    entry.code = job.lastResult;
    // With what the job knows more about the failure, as the error box shows it.
    entry.resultText = job.failureText(job.lastResult);
    if (job.imageCrp >= 0)
        entry.crp = QString::fromLatin1(crpLevelName(CrpLevel(job.imageCrp)));
    entry.serial = job.serialNumber;
    entry.serialText = job.serialText;
    return entry;
}

QByteArray JobLog::headerLine()
{
    return "time,hex_file,hex_crc32,hex_size,link,chip,part_id,boot_version,uid,"
           "result_code,result_text,seconds,count,crp,serial,serial_text\r\n";
}

QByteArray JobLog::csvLine(const JobLogEntry &e)
{
    const QList<QByteArray> fields{
        csvField(jobLogTime(e.time)),
        csvField(e.hexFile),
        csvField(e.hexCrc32),
        e.hexSize < 0 ? QByteArray() : QByteArray::number(e.hexSize),
        csvField(e.link),
        csvField(e.chip),
        csvField(e.partId),
        csvField(e.bootVersion),
        csvField(e.uid),
        resultCodeField(e.code).toUtf8(),
        csvField(e.resultText),
        QByteArray::number(e.seconds, 'f', 2),
        QByteArray::number(e.count),
        csvField(e.crp),
        e.serial < 0 ? QByteArray() : QByteArray::number(e.serial),
        csvField(e.serialText),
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
