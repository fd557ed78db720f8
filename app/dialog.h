// SPDX-License-Identifier: GPL-2.0-or-later
// The main window: one fixed-size dialog that starts programming jobs and shows what they
// report. All of it runs on the GUI thread; the job reaches it only through queued signals.
#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "job/isp_thread.h"

class LivePlot;
class QThread;
class Ui_Dialog;
struct JobLogEntry;

class Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // Shows a message box and returns the button the operator chose. The default runs a
    // modal QMessageBox without parent; tests put in a recorder that answers at once.
    using BoxRunner = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString &title, const QString &text,
        QMessageBox::StandardButtons buttons)>;
    void setBoxRunner(BoxRunner runner);

    Ui_Dialog *form() const { return ui; }
    ISP_thread &job() { return thread; }
    // Waits until the last job's row has gone to the record store (or failed to).
    void waitForRecords();

public slots:
    void reject() override;
    void realtimeDataSlot();
    void ChangePercent(int percent);
    void EnableControl(bool enable);
    void FindDevice(QString dev);
    void FindMessage(QString msg);
    void FindBootVer(uint ver);
    void UpdateTime(uint t);
    void DialogMessage(QString msg);
    void ProgramFinished(bool fail);
    void MessageBoxx(QString msg);
    void ResetRequest(QString msg);
    void ClickProgram();
    void ClickVerify();
    void ClickBrowse();
    void TimeOutUpdate();
    void on_usenet_stateChanged(int arg1);
    void SaveINI_File(QString file);
    void SaveINI_COM(int idx);

private:
    void startJob(ISP_thread::JobMode mode);  // the Program and Verify buttons
    void setUpPlot();
    void writeJobLog();  // one line in corvane-log.csv for the job that just ended
    // Its row in the record store, on the writer thread: a store that is slow or away must not
    // stop the window.
    void storeJobRecord(const JobLogEntry &entry);
    void showSerialNumber();
    void checkSerialPlanOnFile(const QString &path);  // at the file's choice  // the last job's number in the debug output and the title bar

    Ui_Dialog *ui;
    ISP_thread thread;
    int count = 0;
    QTimer *fileTimer = nullptr;
    QFileInfo fileInfo;
    QString lastModified;
    QTimer plotTimer;

    QString netServer;  // network programmer address, from setting.ini
    StoreLocation recordStore;  // where the last job's row goes; from setting.ini at each press
    bool recordStoreReadable = false;
    // One thread, started with the window, writes every job's row through its one connection
    // to the store, kept from row to row (Qt uses a connection only on the thread that made
    // it); recordContext lives on it and runs the writes in turn.
    QThread recordWriter;
    QObject recordContext;
    QString plainTitle;  // the title without the serial number
    std::unique_ptr<LivePlot> plot;
    QElapsedTimer plotClock;  // started at the chart's first tick
    BoxRunner showBox;
};
