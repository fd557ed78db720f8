// SPDX-License-Identifier: GPL-2.0-or-later
// What the command line asks for, and how a wrong command line is told apart from a failed job.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "store/store_location.h"

struct SerialPlan;

#include "job/isp_thread.h"
#include "settings/job_settings.h"

// Exit status of corvane-cli; scripts tell a bad invocation from a chip that failed.
enum CliExitStatus {
    EXIT_JOB_OK = 0,
    EXIT_JOB_FAILED = 1,  // the job ran and ended with an error code
    EXIT_USAGE = 2,       // the command line was wrong; nothing was opened
};

// One chip's link: a serial port or a network programmer.
struct CliTarget {
    bool useNet = false;
    QString serialPort;   // as given: /dev/ttyUSB0, ttyUSB0, COM3 ...
    QString netAddress;   // dotted IPv4
    quint16 netPort = 48;

    QString label() const;  // the serial port as given, or ADDR:PORT
};

struct CliOptions {
    QString hexFile;
    // One chip per link; several are programmed at the same time (serial ports first, then
    // network programmers, each in the order given).
    QList<CliTarget> targets;
    QString deviceDatabase = QStringLiteral("./corvane.json");
    bool confirmId = false;
    bool detectOnly = false;
    // --verify-only, --blank-check, --read: jobs that change nothing in the flash.
    ISP_thread::JobMode jobMode = ISP_thread::JobMode::Program;
    QString readFile;          // --read: .hex gets Intel HEX, anything else the raw bytes
    uint32_t readStart = 0;    // --range; length 0: the whole flash
    uint32_t readLength = 0;
    bool trace = false;
    bool json = false;
    bool quiet = false;
    QString logFile;      // the job log (CSV) to append a line to; empty: none
    // Everything setting.ini could also say (crystal, speeds, wiring, language, store, bench...),
    // from the options of the settings table's rows.
    JobSettings settings = defaultJobSettings();
    // Serial numbers and the record store. A store is used with a plan, with --store and for
    // --records (./corvane.db unless --store names another); without any, no store is touched.
    std::shared_ptr<const SerialPlan> serialPlan;
    bool useStore = false;
    StoreLocation store;
    // --records: print the store's job records instead of programming.
    bool records = false;
    QDateTime recordsSince;       // invalid: all
    qint64 recordsSerial = -1;    // -1: any
};

struct ParsedCommandLine {
    enum Kind { Run, Records, Help, Version, UsageError };
    Kind kind = UsageError;
    CliOptions options;
    QString text;  // help or version text, or what is wrong with the command line
};

// arguments as QCoreApplication::arguments() gives them, program name first.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

// "ADDR" or "ADDR:PORT" with a dotted IPv4 address; false when either part is not valid.
bool parseNetTarget(const QString &text, QString *address, quint16 *port);

// "START:LENGTH" with numbers in C notation (0x.. hexadecimal); false when either is not a number,
// the length is 0 or the range passes the 32-bit address space.
bool parseReadRange(const QString &text, uint32_t *start, uint32_t *length);

// --since: a date (from its local midnight) or an ISO 8601 time (local unless it names an
// offset). Invalid when it is neither.
QDateTime parseSinceTime(const QString &text);
