// SPDX-License-Identifier: GPL-2.0-or-later
// The job log: one CSV line per programming job, for the traceability a production line
// needs. The window and corvane-cli both write it; each line is appended and flushed on its
// own, so a crash loses at most the line being written, and several jobs (gang programming)
// may append to one log at once.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

class ISP_thread;

struct JobLogEntry {
    QDateTime time;       // when the job ended
    QString hexFile;      // as the operator gave it
    QString hexCrc32;     // CRC-32 (IEEE 802.3, as zlib and `crc32` give it) of the file's bytes
    qint64 hexSize = -1;  // bytes; -1 when the file could not be read
    QString link;         // serial device, or the network programmer's address:port
    QString chip;         // the chip as the window shows it; empty when none was found
    QString partId;       // ROM bootloader: the part ID; new boot: the device type
    QString bootVersion;  // "V2.12"
    QString uid;          // the new boot's unique ID, three words in hexadecimal; through the ROM
                          // its serial number ("N") as four words, where the family has it
    int code = 0;         // the job's error code, 0 on success
    QString resultText;   // what the operator was told: the code's text, else the stage message
    double seconds = 0;
    int count = 0;        // chips programmed after this job, as the caller counts them
    QString crp;          // the image's code read protection level; empty when not read
    qint64 serial = -1;   // the job's serial number; -1: none
    QString serialText;   // the number as written into the chip
};

// File, link, part ID and UID from a job whose worker has finished. chip is the text of the
// job's FindDevice, empty when it sent none: detection members left from an earlier job are
// not taken for this one's.
JobLogEntry jobLogEntryFor(const ISP_thread &job, const QString &chip);
// The detected chip's part ID (new boot: device type) and unique ID as the log writes them.
QString chipPartIdText(const ISP_thread &job);
QString chipUidText(const ISP_thread &job);

class JobLog {
public:
    explicit JobLog(const QString &path) : filePath(path) {}

    // Appends one line (a new or empty file gets the byte-order mark and the header line
    // first). Returns false and says why when the log cannot be written; safe to call from
    // several threads at once.
    bool append(const JobLogEntry &entry, QString *why = nullptr) const;
    // As append, but a failure only goes to the debug output: a log must never stop a job.
    void write(const JobLogEntry &entry) const;

    QString path() const { return filePath; }

    static QByteArray headerLine();
    static QByteArray csvLine(const JobLogEntry &entry);  // with its line end

private:
    QString filePath;
};

// One CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line end.
// A field a spreadsheet would take for a formula (beginning with =, +, -, @, a tab or a CR)
// gets a leading apostrophe, so it shows as the text it is.
QByteArray csvField(const QString &text);
// The result code as the job log, the records and corvane-cli --json's codeHex write it:
// 0x and four hexadecimal digits, "cancelled" for a job stopped on request; empty for a
// code that could not be told.
QString resultCodeField(int code);
// ISO 8601 with the local offset, e.g. 2026-12-16T04:30:33+08:00.
QString jobLogTime(const QDateTime &time);
// CRC-32 of data in eight lower-case hexadecimal digits.
QString crc32Text(const QByteArray &data);
