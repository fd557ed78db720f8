// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli: the programming job for scripts and production lines. It drives the same
// ISP_thread as the window, so a chip it programs gets exactly what the window would write.
// It needs no display and keeps no settings of its own (no setting.ini).
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <memory>
#include <vector>
#include <csignal>
#include <cstdio>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/interrupt_signals.h"
#include "cli/job_outcome.h"
#include "cli/job_session.h"
#include "cli/records_output.h"
#include "job/error_codes.h"
#include "job/job_log.h"
#include "job/job_record.h"
#include "job/serial_plan.h"
#include "job/serial_plan_image.h"
#include "store/record_store.h"
#include "i18n/language.h"

namespace {

bool showDebugLines = false;

// The job writes a few debug lines (image base, chip); they belong with the trace, not with
// the stage messages that scripts read.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg && !showDebugLines)
        return;
    const QByteArray line = (type == QtDebugMsg ? "debug: " : "corvane-cli: ") + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The job log's line and the store's row of a job that ended before its session started.
void logUnstartedJob(const CliOptions &options, const ConvertedHex &hex, const JobOutcome &outcome, Console &console)
{
    JobLogEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.hexFile = options.hexFile;
    entry.hexCrc32 = hex.fileCrc32;
    entry.hexSize = hex.fileSize;
    entry.link = outcome.port;
    entry.code = outcome.code;
    entry.resultText = outcome.message;
    QString why;
    if (!options.logFile.isEmpty() && !JobLog(options.logFile).append(entry, &why))
        console.error(QStringLiteral("job log: cannot write %1: %2").arg(options.logFile, why));
    if (options.useStore && !writeJobRecord(options.store, jobRecordFor(entry, options.settings.bench), &why))
        console.error(QStringLiteral("record store: the job's record was not written: ") + why);
}

// One session per chip, all at once. The HEX file is converted once, before any job starts:
// the conversion's data is process-wide, and the jobs only read the bytes it gave.
QList<JobOutcome> runSessions(const CliOptions &options, Console &console, const QElapsedTimer &clock,
                              InterruptSignals &interrupts)
{
    const bool gang = options.targets.size() > 1;
    std::shared_ptr<const ConvertedHex> hex;
    if (!options.detectOnly && !options.hexFile.isEmpty())
        hex = convertHexFile(options.hexFile, options.settings.rawAddress, [] { return InterruptSignals::pending(); });
    // Ctrl-C during the conversion: nothing was opened, so there is nothing to release. Each
    // job still has its line and its row, as a job cancelled later has.
    if (hex && hex->code == JOB_CANCELLED) {
        QList<JobOutcome> outcomes;
        for (const CliTarget &target : options.targets) {
            JobOutcome outcome;
            outcome.port = target.label();
            outcome.cancelled = true;
            outcome.code = JOB_CANCELLED;
            outcome.message = cancelledMessage(QStringLiteral("HEX conversion"));
            logUnstartedJob(options, *hex, outcome, console);
            outcomes << outcome;
        }
        return outcomes;
    }
    // A serial number the image cannot take is refused before any port is opened.
    QString why;
    const int planCode = hex && hex->code == 0 && options.serialPlan
                             ? checkSerialPlanAgainstImage(*options.serialPlan, hex->bytes, hex->base, &why)
                             : 0;
    if (planCode != 0) {
        QList<JobOutcome> outcomes;
        for (const CliTarget &target : options.targets) {
            JobOutcome outcome;
            outcome.port = target.label();
            outcome.code = planCode;
            outcome.message = QCoreApplication::translate("ISP_thread", errorMessageUtf8(planCode)) +
                              QStringLiteral(": ") + why;
            outcomes << outcome;
        }
        return outcomes;
    }

    std::vector<std::unique_ptr<JobSession>> sessions;
    QEventLoop loop;
    int running = 0;
    for (const CliTarget &target : options.targets) {
        sessions.emplace_back(new JobSession(options, target, gang ? target.label() : QString(), hex,
                                             console, clock));
        QObject::connect(sessions.back().get(), &JobSession::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        }, Qt::QueuedConnection);
    }
    for (auto &session : sessions) {
        ++running;
        session->start();
    }
    // A signal during the conversion waits in the pipe and arrives here, once the loop runs.
    QObject::connect(&interrupts, &InterruptSignals::interrupted, &loop, [&] {
        console.error(QStringLiteral("cancelling: every job stops at its next exchange and "
                                     "releases its chip (Ctrl-C again ends at once)"));
        for (auto &session : sessions)
            session->cancel();
    });
    loop.exec();

    QList<JobOutcome> outcomes;
    for (const auto &session : sessions)
        outcomes << session->outcome();
    return outcomes;
}

// --records: what the store holds, on stdout; the store's trouble on stderr.
int printRecords(const CliOptions &options)
{
    QString why;
    const std::unique_ptr<RecordStore> store = RecordStore::open(options.store, &why, RecordStore::Access::ReadOnly);
    QList<JobRecord> records;
    JobRecordFilter filter;
    filter.since = options.recordsSince;
    filter.serial = options.recordsSerial;
    if (!store || !store->jobs(filter, &records, &why)) {
        print(stderr, QStringLiteral("corvane-cli: %1\n").arg(why));
        return EXIT_JOB_FAILED;
    }
    const QByteArray text = options.json ? recordsJson(records) + '\n' : recordsCsv(records);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return EXIT_JOB_OK;
}

void reportFailure(Console &console, const JobOutcome &outcome, bool gang)
{
    const QString prefix = gang ? QLatin1Char('[') + outcome.port + QStringLiteral("] ") : QString();
    console.error(prefix + QStringLiteral("error %1: %2").arg(codeText(outcome.code), outcome.message));
    if (!outcome.hint.isEmpty())
        console.error(prefix + outcome.hint);
}

}  // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
#ifdef SIGPIPE
    // A reader that goes away (`corvane-cli ... | head -1`) must not kill a job halfway
    // through the flash; output to it is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    switch (parsed.kind) {
    case ParsedCommandLine::Help:
    case ParsedCommandLine::Version:
        print(stdout, parsed.text);
        return EXIT_JOB_OK;
    case ParsedCommandLine::UsageError:
        print(stderr, QStringLiteral("corvane-cli: %1\nTry 'corvane-cli --help' for the options.\n")
                          .arg(parsed.text));
        return EXIT_USAGE;
    case ParsedCommandLine::Records:
        return printRecords(parsed.options);
    case ParsedCommandLine::Run:
        break;
    }
    const CliOptions &options = parsed.options;
    Language language = systemLanguage();
    if (!options.settings.language.isEmpty())
        parseLanguage(options.settings.language, &language);
    installLanguage(language);
    showDebugLines = options.trace;
    qInstallMessageHandler(messageHandler);

    Console console(options.quiet, options.json);
    InterruptSignals interrupts;
    const QList<JobOutcome> outcomes = runSessions(options, console, clock, interrupts);
    const bool gang = outcomes.size() > 1;
    bool allOk = true;
    bool anyCancelled = false;
    for (const JobOutcome &outcome : outcomes) {
        if (!outcome.ok && !outcome.cancelled)
            reportFailure(console, outcome, gang);
        allOk = allOk && outcome.ok;
        anyCancelled = anyCancelled || outcome.cancelled;
    }
    if (!gang)
        console.result(options.json ? summaryJson(outcomes.first()) : summaryLine(outcomes.first()));
    else
        console.result(options.json ? gangSummaryJson(outcomes)
                                    : gangSummaryLines(outcomes, double(clock.elapsed()) / 1000.0));
    if (anyCancelled)
        return EXIT_CANCELLED;
    return allOk ? EXIT_JOB_OK : EXIT_JOB_FAILED;
}
