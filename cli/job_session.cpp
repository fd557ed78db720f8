// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/job_session.h"

#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include "cli/console.h"
#include "cli/wire_trace.h"
#include "job/error_codes.h"
#include "job/job_log.h"
#include "job/job_record.h"
#include "parts/lpc_parts.h"
#include "cli/flash_file.h"
#include "parts/read_protection.h"

JobSession::JobSession(const CliOptions &cliOptions, const CliTarget &chipTarget,
                       const QString &lineLabel, std::shared_ptr<const ConvertedHex> converted,
                       Console &out, const QElapsedTimer &startClock)
    : options(cliOptions), target(chipTarget), label(lineLabel), hex(std::move(converted)),
      console(out), clock(startClock)
{
    result.detectOnly = options.detectOnly;
    switch (options.jobMode) {
    case ISP_thread::JobMode::Program:
        break;
    case ISP_thread::JobMode::VerifyOnly:
        result.mode = QStringLiteral("verify");
        break;
    case ISP_thread::JobMode::BlankCheck:
        result.mode = QStringLiteral("blank-check");
        break;
    case ISP_thread::JobMode::ReadFlash:
        result.mode = QStringLiteral("read");
        break;
    }
    result.port = target.label();
}

JobSession::~JobSession()
{
    // Neither thread may outlive the objects it works on.
    if (detectWorker)
        detectWorker->wait();
    job.wait();
}

void JobSession::start()
{
    startMs = clock.elapsed();
    connectJob();
    if (options.trace)
        installTrace();
    // The set-up loads the device database, so its path must be in place first.
    job.deviceDatabasePath = options.deviceDatabase;
    setUpJob();

    if (options.detectOnly) {
        startDetect();
    } else {
        connect(&job, &QThread::finished, this, &JobSession::onWorkerFinished, Qt::QueuedConnection);
        job.start();
    }
}

void JobSession::cancel()
{
    job.requestCancel();
}

QString JobSession::prefixed(const QString &text) const
{
    return label.isEmpty() ? text : QLatin1Char('[') + label + QStringLiteral("] ") + text;
}

void JobSession::say(const QString &text)
{
    console.message(prefixed(text));
}

void JobSession::connectJob()
{
    // Queued on purpose: the worker must never wait for this thread, and the slots see the
    // signals in the order the job sent them.
    const auto queued = Qt::QueuedConnection;
    connect(&job, &ISP_thread::ChangePercent, this, &JobSession::onChangePercent, queued);
    connect(&job, &ISP_thread::EnableControl, this, &JobSession::onEnableControl, queued);
    connect(&job, &ISP_thread::FindDevice, this, &JobSession::onFindDevice, queued);
    connect(&job, &ISP_thread::FindMessage, this, &JobSession::onFindMessage, queued);
    connect(&job, &ISP_thread::FindBootVer, this, &JobSession::onFindBootVer, queued);
    connect(&job, &ISP_thread::UpdateTime, this, &JobSession::onUpdateTime, queued);
    connect(&job, &ISP_thread::DialogMessage, this, &JobSession::onDialogMessage, queued);
    connect(&job, &ISP_thread::ProgramFinished, this, &JobSession::onProgramFinished, queued);
    connect(&job, &ISP_thread::MessageBoxx, this, &JobSession::onMessageBoxx, queued);
    // Manual reset: the operator must see the request even with --quiet; the job probes for
    // the chip meanwhile, up to its probes' time-out.
    connect(&job, &ISP_thread::ResetRequest, this, [this](const QString &msg) {
        console.error(label.isEmpty() ? msg : QLatin1Char('[') + label + QStringLiteral("] ") + msg);
    }, queued);
}

void JobSession::installTrace()
{
    const QByteArray prefix = label.isEmpty() ? QByteArray() : '[' + label.toUtf8() + "] ";
    trace.reset(new WireTraceFormatter([prefix](const QByteArray &line) {
        const QByteArray text = prefix + line;
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }));
    WireTraceFormatter *formatter = trace.get();
    const QElapsedTimer *startClock = &clock;
    job.channel.wireTrace = [formatter, startClock](bool sent, const char *data, int length) {
        formatter->wire(startClock->elapsed(), sent, data, length);
    };
    job.channel.lineTrace = [formatter, startClock](const char *event) {
        formatter->event(startClock->elapsed(), event);
    };
}

void JobSession::setUpJob()
{
    // The ROM bootloader dialogue always starts at 38400 baud, as the window starts it.
    if (target.useNet)
        job.setupNetJob(target.netAddress, target.netPort, options.hexFile);
    else
        job.setupSerialJob(target.serialPort, QSerialPort::Baud38400, options.hexFile);
    job.convertedHex = hex;
    applyJobSettings(options.settings, job);  // the speed was checked against the same bounds
    job.serialPlan = options.serialPlan;
    job.storeLocation = options.store;
    job.jobMode = options.jobMode;
    job.readStart = options.readStart;
    job.readLength = options.readLength;
}

// Detection alone: the link, the chip's identity and the link closed again, on a thread of
// our own so that the link objects belong to the thread that uses them, as in a full job.
void JobSession::startDetect()
{
    detectWorker.reset(QThread::create([this] {
        int code = job.openLink();
        if (code == 0)
            code = job.detectChip();
        job.closeLink();
        detectCode = code;
    }));
    connect(detectWorker.get(), &QThread::finished, this, &JobSession::onWorkerFinished,
            Qt::QueuedConnection);
    detectWorker->start();
}

void JobSession::onChangePercent(int percent)
{
    if (label.isEmpty()) {
        console.progress(percent);
        return;
    }
    // One bar cannot show several chips: each gets its plain lines of ten per cent.
    for (const QByteArray &line : progressLines(&lastDecile, percent).split('\n'))
        if (!line.isEmpty())
            say(QString::fromUtf8(line));
}

void JobSession::onEnableControl(bool enable)
{
    if (!enable)
        return;
    endSeen = true;
    if (workerFinished)
        finishProgramRun();
}

void JobSession::onFindDevice(const QString &dev)
{
    result.chip = dev;
    say(QStringLiteral("chip: ") + dev);
}

void JobSession::onFindMessage(const QString &msg)
{
    result.stage = msg;
    say(msg);
}

void JobSession::onFindBootVer(uint ver)
{
    result.hasBootVersion = true;
    result.bootVersion = ver;
    say(QStringLiteral("boot version: ") + bootVersionText(ver));
}

// Whole seconds from the job's clock; the summary reports the tool's own, finer measure.
void JobSession::onUpdateTime(uint) {}

void JobSession::onDialogMessage(const QString &msg)
{
    dialogSeen = true;
    dialogText = msg;
}

void JobSession::onProgramFinished(bool fail)
{
    programFinished = !fail;
}

// The worker waits for the answer; nobody is there to click, so the command line decides.
void JobSession::onMessageBoxx(const QString &msg)
{
    result.question = msg;
    result.questionConfirmed = options.confirmId;
    say(QStringLiteral("question: ") + msg);
    if (options.confirmId) {
        say(QStringLiteral("answer: OK (--confirm-id)"));
        job.continueAfterConfirm();
    } else {
        say(QStringLiteral("answer: Cancel (give --confirm-id to program anyway)"));
        job.cancelAfterQuestion();
    }
}

void JobSession::onWorkerFinished()
{
    workerFinished = true;
    if (options.detectOnly) {
        finishDetectRun();
        return;
    }
    if (endSeen) {
        finishProgramRun();
        return;
    }
    // A job always sends EnableControl(true) before run() returns, and queued signals arrive
    // in order, so this is a job that ended without saying so: let anything still queued
    // arrive, then report it as a failure rather than wait for ever.
    QTimer::singleShot(0, this, [this] {
        if (!endSeen)
            finishProgramRun();
    });
}

void JobSession::finishProgramRun()
{
    if (done)
        return;
    result.ok = programFinished && endSeen;
    if (job.lastResult == JOB_CANCELLED && !result.ok) {
        markCancelled();
    } else if (result.ok) {
        result.code = 0;
        result.bytes = job.image.size();  // the worker has finished: nobody else reads it now
        if (options.jobMode == ISP_thread::JobMode::BlankCheck)
            reportBlankCheck();
        if (options.jobMode == ISP_thread::JobMode::ReadFlash)
            saveReadFlash();
    } else {
        result.code = codeOfFailure();
        result.message = describeFailure(result.code);
        result.hint = hintFor(result.code);
        result.firstDifference = job.firstDifference;
    }
    result.serial = job.serialNumber;
    result.serialText = job.serialText;
    result.serialState = job.serialState;
    if (!job.serialStoreProblem.isEmpty()) {
        console.error(prefixed(QStringLiteral("record store: ") + job.serialStoreProblem));
        // The chip holds the number though the store could not take the commit: the bench must
        // know which chip got it, on the line a script reads (JSON: serialState "reserved").
        if (result.ok && !options.json)
            console.result(prefixed(QStringLiteral("serial number %1 is in this chip; the store lost its commit "
                                                   "(it stays reserved, never handed out again)")
                                        .arg(job.serialText)).toUtf8());
    }
    if (!options.logFile.isEmpty() || options.useStore)
        writeJobLog();
    finish();
}

// The worker has finished, so the job's members are ours to read. The line goes to the CSV log
// (--log) and the row to the record store, when the run uses one.
void JobSession::writeJobLog()
{
    JobLogEntry entry = jobLogEntryFor(job, result.chip);
    if (result.hasBootVersion)
        entry.bootVersion = bootVersionText(result.bootVersion);
    entry.code = result.code == JobOutcome::kUnknownCode ? job.lastResult : result.code;
    entry.resultText = result.ok ? result.stage : result.message;
    entry.seconds = job.lastSeconds;
    entry.count = result.ok ? 1 : 0;  // chips this run has programmed
    if (!job.serialStoreProblem.isEmpty())
        entry.resultText += QStringLiteral(" | record store: ") + job.serialStoreProblem;
    // Said on stderr, where a script sees it; the job's result stays what it was.
    QString why;
    if (!options.logFile.isEmpty() && !JobLog(options.logFile).append(entry, &why))
        console.error(QStringLiteral("job log: cannot write %1: %2").arg(options.logFile, why));
    if (options.useStore && !writeJobRecord(options.store, jobRecordFor(entry, job), &why))
        console.error(prefixed(QStringLiteral("record store: the job's record was not written: ") + why));
}

void JobSession::finishDetectRun()
{
    if (done)
        return;
    result.code = detectCode;
    result.ok = result.code == 0;
    if (!result.ok && job.cancelRequested()) {
        markCancelled();
    } else if (!result.ok) {
        result.message = describeFailure(result.code);
        result.hint = hintFor(result.code);
    }
    finish();
}

// One line per sector that holds data, then how many are blank.
void JobSession::reportBlankCheck()
{
    result.sectorsChecked = int(job.blankSectors.size());
    const bool banks = !job.blankSectors.empty() && job.blankSectors.back().bank > 0;
    for (const ISP_thread::SectorBlank &row : job.blankSectors) {
        if (row.blank)
            continue;
        result.dataSectors.append({row.bank, row.sector, row.address, row.firstAddress, row.firstWord});
        say(QStringLiteral("sector %1%2 at 0x%3: data, first non-blank word at 0x%4: 0x%5")
                .arg(banks ? QStringLiteral("%1/").arg(row.bank ? QLatin1Char('B') : QLatin1Char('A')) : QString())
                .arg(row.sector)
                .arg(row.address, 8, 16, QLatin1Char('0'))
                .arg(row.firstAddress, 8, 16, QLatin1Char('0'))
                .arg(row.firstWord, 8, 16, QLatin1Char('0')));
    }
    say(QStringLiteral("blank: %1 of %2 sectors").arg(result.sectorsChecked - result.dataSectors.size())
            .arg(result.sectorsChecked));
}

// The pieces read go into the file: Intel HEX for .hex, else the raw bytes (one piece: a read
// through the ROM leaves its boot window out, and a file of several banks has gaps to fill).
void JobSession::saveReadFlash()
{
    qint64 count = 0;
    for (const ISP_thread::FlashPiece &piece : job.readPieces)
        count += piece.bytes.size();
    QString why;
    if (!writeFlashFile(options.readFile, job.readPieces, &why)) {
        result.ok = false;
        result.code = JobOutcome::kUnknownCode;
        result.message = QStringLiteral("cannot write %1: %2").arg(options.readFile, why);
        return;
    }
    result.bytes = count;
    result.readFile = options.readFile;
    if (!job.readPieces.empty())
        say(QStringLiteral("read: %1 bytes from 0x%2 into %3")
                .arg(count)
                .arg(job.readPieces.front().address, 8, 16, QLatin1Char('0'))
                .arg(options.readFile));
}

void JobSession::markCancelled()
{
    result.cancelled = true;
    result.code = JOB_CANCELLED;
    result.message = cancelledMessage(result.stage);
}

void JobSession::finish()
{
    done = true;
    // Both workers have finished: the job's members are ours to read.
    if (job.imageCrp >= 0)
        result.crp = QString::fromLatin1(crpLevelName(CrpLevel(job.imageCrp)));
    result.chipProtected = job.chipProtected;
    if (job.partIndex > 0)
        result.partId = QStringLiteral("0x%1").arg(lpcPartTable[job.partIndex].partId, 8, 16, QLatin1Char('0'));
    if (job.newBoot)
        result.uid = QStringLiteral("%1 %2 %3").arg(job.uid0, 8, 16, QLatin1Char('0'))
                         .arg(job.uid1, 8, 16, QLatin1Char('0')).arg(job.uid2, 8, 16, QLatin1Char('0'));
    else
        result.uid = job.romSerialNumber;
    result.speed = job.fastBaudInUse;
    result.compressedBlocks = job.compressedBlocks;
    // The new boot checks its image itself; we read nothing back from it.
    result.verified = !result.ok ? (job.lastResult == ERR_VERIFY_MISMATCH ? QStringLiteral("false") : QString())
                      : job.imageVerified ? QStringLiteral("true")
                                          : QStringLiteral("skipped");
    if (trace)
        trace->flush();
    result.seconds = double(clock.elapsed() - startMs) / 1000.0;
    emit finished();
}

QString JobSession::hintFor(int code) const
{
    if (code == ERR_CHECK_LOCKS_CHIP)
        return QStringLiteral("the image's code read protection word (%1) would stop the chip from ever "
                              "entering ISP again; give --allow-lock to write it anyway")
            .arg(QLatin1String(crpLevelName(CrpLevel(qMax(job.imageCrp, 0)))));
    if (code == ERR_DETECT_PROTECTED && !options.settings.unlockErase)
        return QStringLiteral("the chip is read-protected; give --unlock-erase to erase all of its flash "
                              "and program it");
    if (code == ERR_DETECT_PROTECTED && target.useNet)
        return QStringLiteral("the chip was erased but the network programmer cannot restart it; restart "
                              "the chip and run the job again");
    if (code == ERR_LINK_OPEN_SERIAL && !job.deniedSerialDevice.isEmpty())
        return QStringLiteral("no permission to open %1: add your user to the dialout group "
                              "(sudo usermod -aG dialout $USER), then log out and in again")
            .arg(job.deniedSerialDevice);
    return QString();
}

int JobSession::codeOfFailure() const
{
    if (job.lastResult != 0)
        return job.lastResult;
    return JobOutcome::kUnknownCode;
}

QString JobSession::describeFailure(int code) const
{
    if (code == ERR_CHECK_QUESTION)
        return QStringLiteral("the chip carries another ID than the image gives it; refused "
                              "(give --confirm-id to program anyway)");
    if (code == JobOutcome::kUnknownCode) {
        if (!dialogText.isEmpty())
            return dialogText;
        return endSeen ? QStringLiteral("the job failed without an error text")
                       : QStringLiteral("the job ended without reporting its end");
    }
    const QString text = job.failureText(code);
    return text.isEmpty() ? dialogText : text;
}
