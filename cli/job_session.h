// Runs one programming job (or a detection only) on an ISP_thread and collects its outcome.
// The job's signals come from its worker thread; they are queued to this object, which lives
// on the main thread, and handled there one at a time by a local event loop.
#pragma once
#include <QElapsedTimer>
#include <QEventLoop>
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
    JobSession(const CliOptions &options, Console &console, const QElapsedTimer &clock);
    ~JobSession() override;

    JobOutcome run();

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
    void setUpJob(const QString &hexFile);
    void startDetect();
    void finishProgramRun();
    void finishDetectRun();
    int codeOfFailure() const;
    QString describeFailure(int code) const;
    QString hintFor(int code) const;
    void writeJobLog();

    const CliOptions &options;
    Console &console;
    const QElapsedTimer &clock;
    ISP_thread job;
    std::unique_ptr<WireTraceFormatter> trace;
    std::unique_ptr<QThread> detectWorker;
    std::atomic<int> detectCode{0};
    QEventLoop loop;
    JobOutcome outcome;

    bool endSeen = false;        // EnableControl(true) has arrived
    bool workerFinished = false;
    bool programFinished = false;
    QString dialogText;
    bool dialogSeen = false;
};
