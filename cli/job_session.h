// SPDX-License-Identifier: GPL-2.0-or-later
// Runs one programming job (or a detection only) on an ISP_thread for one chip and collects
// its outcome. The job's signals come from its worker thread; they are queued to this object,
// which lives on the main thread, and handled there one at a time by the caller's event loop.
// Several sessions run side by side, one per chip of a gang.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "cli/cli_options.h"
#include "cli/job_outcome.h"
#include "job/isp_thread.h"

class Console;
class QThread;
class WireTraceFormatter;

class JobSession : public QObject {
    Q_OBJECT
public:
    // label: put in front of every message line (several chips), or empty (one chip).
    // hex: the HEX file converted once for every session; null for a detection.
    JobSession(const CliOptions &options, const CliTarget &target, const QString &label,
               std::shared_ptr<const ConvertedHex> hex, Console &console,
               const QElapsedTimer &clock);
    ~JobSession() override;

    void start();  // emits finished() once the outcome is known
    // Ctrl-C: the job stops at its next exchange, releases the chip and ends as cancelled.
    void cancel();
    const JobOutcome &outcome() const { return result; }

signals:
    void finished();

private slots:
    void onChangePercent(int percent);
    void onEnableControl(bool enable);
    void onFindDevice(const QString &dev);
    void onFindMessage(const QString &msg);
    void onFindBootVer(uint ver);
    void onUpdateTime(uint t);
    void onDialogMessage(const QString &msg);
    void onProgramFinished(bool fail);
    void onMessageBoxx(const QString &msg);
    void onWorkerFinished();

private:
    void connectJob();
    void installTrace();
    void setUpJob();
    QString prefixed(const QString &text) const;  // "[label] text" for a gang's chip
    void say(const QString &text);
    void startDetect();
    void finishProgramRun();
    void finishDetectRun();
    void markCancelled();
    void reportBlankCheck();
    void saveReadFlash();
    void finish();
    int codeOfFailure() const;
    QString describeFailure(int code) const;
    QString hintFor(int code) const;
    void writeJobLog();

    const CliOptions &options;
    const CliTarget target;
    const QString label;
    std::shared_ptr<const ConvertedHex> hex;
    Console &console;
    const QElapsedTimer &clock;
    ISP_thread job;
    std::unique_ptr<WireTraceFormatter> trace;
    std::unique_ptr<QThread> detectWorker;
    std::atomic<int> detectCode{0};
    JobOutcome result;
    qint64 startMs = 0;
    bool done = false;
    int lastDecile = -1;  // progress lines of a labelled session

    bool endSeen = false;        // EnableControl(true) has arrived
    bool workerFinished = false;
    bool programFinished = false;
    QString dialogText;
    bool dialogSeen = false;
};
