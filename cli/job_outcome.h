// SPDX-License-Identifier: GPL-2.0-or-later
// What one run of corvane-cli found out, and its two printed forms.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

struct JobOutcome {
    QString port;          // the chip's link, as CliTarget::label gives it
    bool detectOnly = false;
    QString mode;          // program, detect, verify, blank-check or read; empty: from detectOnly
    bool ok = false;
    bool cancelled = false;  // stopped by Ctrl-C or SIGTERM; code is then JOB_CANCELLED
    int code = 0;          // the job's error code; kUnknownCode when it could not be told
    QString message;       // the code's operator text, or the tool's own words for it
    QString stage;         // the last stage message the job sent
    QString chip;          // FindDevice text
    bool hasBootVersion = false;
    uint bootVersion = 0;  // major in bits 8..15, minor in bits 0..7
    qint64 bytes = 0;      // image bytes written by a successful download
    double seconds = 0;
    QString hint;          // what the operator can do about the failure, when we know
    QString question;      // the check stage's question, when it asked one
    bool questionConfirmed = false;
    qint64 firstDifference = -1;  // a failed verification's first differing address
    QString crp;                // the image's code read protection level; empty when not read
    QString partId;        // the ROM's part ID, "0x26113f37"; empty for the new boot or none
    QString uid;           // the chip's unique ID (new boot) or ROM serial number, when read
    qint32 speed = 0;      // the fast download's line speed; 0 when it did not start
    int compressedBlocks = 0;  // blocks the fast download sent compressed
    QString verified;      // "true", "false" (it differed), "skipped"; empty: not reached
    bool chipProtected = false;  // detection found the chip read-protected
    qint64 serial = -1;    // the serial number the job held; -1: none
    QString serialText;    // as written into the chip
    QString serialState;   // committed, returned, void; reserved when the store could not be told
    // --blank-check: the sectors checked and those that hold data (first non-blank word).
    struct DataSector {
        int bank;
        int sector;
        quint32 address;
        quint32 firstAddress;
        quint32 firstWord;
    };
    int sectorsChecked = -1;  // -1: no blank check ran to its end
    QList<DataSector> dataSectors;
    QString readFile;         // --read: the file written

    static constexpr int kUnknownCode = -1;
};

QString bootVersionText(uint version);  // "V2.12"
QString codeText(int code);             // "0x2000"; "unknown", "cancelled"
// What a job stopped by SIGINT or SIGTERM says in --json, the job log and the records alike:
// the word a script matches, why, and the stage it was stopped at (empty: before any).
QString cancelledMessage(const QString &stage);
QByteArray summaryLine(const JobOutcome &outcome);  // one line, whatever the chip sent
// Text from the chip (a new boot's reply may hold CR LF) made fit for one output line:
// CR, LF and TAB shown as \r, \n, \t, other control characters as '?'.
QString oneLine(const QString &text);
QByteArray summaryJson(const JobOutcome &outcome);
// Several chips: "port: P | " and the summary line, one per chip, then the total line.
QByteArray gangSummaryLines(const QList<JobOutcome> &outcomes, double seconds);
QByteArray gangSummaryJson(const QList<JobOutcome> &outcomes);  // one array, on one line
