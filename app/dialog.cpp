// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/dialog.h"

#include <QDebug>
#include <QFileDialog>
#include <QSerialPort>
#include <QThread>

#include "app/job_settings_file.h"
#include "app/live_plot.h"
#include "app/serial_port_choice.h"
#include "app/serial_setting.h"
#include "app/settings_file.h"
#include "app/ui_dialog.h"
#include "job/job_log.h"
#include "job/job_record.h"
#include "job/serial_plan.h"
#include "job/serial_plan_image.h"

namespace {

// Beside setting.ini, in the working directory.
const char JOB_LOG_FILE[] = "corvane-log.csv";

// The ROM bootloader dialogue runs at 38400 baud (the fast download raises it later).
constexpr int ROM_BOOT_BAUD = QSerialPort::Baud38400;

QMessageBox::StandardButton runModalBox(QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons);
    return QMessageBox::StandardButton(box.exec());
}

// The modification time as the window compares and stores it: empty for a missing file.
QString modificationText(const QFileInfo &info)
{
    return info.lastModified().toString();
}

}  // namespace

Dialog::Dialog(QWidget *parent)
    : QDialog(parent), ui(new Ui_Dialog), showBox(runModalBox)
{
    int storedCom = 0;
    QString storedFile;
    {
        auto settings = openSettingsFile();
        count = settings->value(QStringLiteral("COUNT"), QStringLiteral("0")).toInt();
        lastModified = settings->value(QStringLiteral("LAST"), QString()).toString();
        storedCom = settings->value(QStringLiteral("COM"), QStringLiteral("0")).toInt();
        storedFile = settings->value(QStringLiteral("FILE"), QString()).toString();
    }
    netServer = readJobSettingsFile().netServer;

    ui->setupUi(this);
    ui->label_ip->setText(tr("Network Server:") + netServer + QStringLiteral(":%1").arg(NET_SERVER_PORT));
    ui->progressBar->setValue(0);
    ui->label_TIME->setText(QStringLiteral("0"));

    // The form's connections exist now: these write COM, FILE and LAST back.
    ui->comboBox_COM->setCurrentIndex(storedCom);
    ui->lineEdit_FILE->setText(storedFile);

    ui->label_MODIFIED->setText(lastModified);
    ui->label_COUNT->setText(QString::number(count));

    fileTimer = new QTimer(this);
    EnableControl(true);

    connect(&thread, &ISP_thread::ChangePercent, this, &Dialog::ChangePercent, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::EnableControl, this, &Dialog::EnableControl, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::FindDevice, this, &Dialog::FindDevice, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::FindMessage, this, &Dialog::FindMessage, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::FindBootVer, this, &Dialog::FindBootVer, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::UpdateTime, this, &Dialog::UpdateTime, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::DialogMessage, this, &Dialog::DialogMessage, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::ProgramFinished, this, &Dialog::ProgramFinished, Qt::QueuedConnection);
    connect(fileTimer, &QTimer::timeout, this, &Dialog::TimeOutUpdate);
    connect(&thread, &ISP_thread::MessageBoxx, this, &Dialog::MessageBoxx, Qt::QueuedConnection);
    connect(&thread, &ISP_thread::ResetRequest, this, &Dialog::ResetRequest, Qt::QueuedConnection);
    connect(&plotTimer, &QTimer::timeout, this, &Dialog::realtimeDataSlot);
    // finished comes after every signal the job sent, so the labels and the count are final.
    connect(&thread, &QThread::finished, this, [this] { writeJobLog(); }, Qt::QueuedConnection);

    recordWriter.setObjectName(QStringLiteral("record writer"));
    recordContext.moveToThread(&recordWriter);
    recordWriter.start();

    fileTimer->start(500);
    setUpPlot();
}

Dialog::~Dialog()
{
    // The rows still queued are written first. The connection is closed on the writer's own
    // thread before it ends: QThread::wait returns before the thread's own objects are
    // destroyed, and one left to them could close while the process exits.
    QMetaObject::invokeMethod(&recordContext, [] { closeJobRecordStore(); }, Qt::BlockingQueuedConnection);
    recordWriter.quit();
    recordWriter.wait();
    delete ui;
}

void Dialog::waitForRecords()
{
    // Queued behind every row handed over so far.
    QMetaObject::invokeMethod(&recordContext, [] {}, Qt::BlockingQueuedConnection);
}

void Dialog::setBoxRunner(BoxRunner runner)
{
    showBox = std::move(runner);
}

void Dialog::setUpPlot()
{
    plot = std::make_unique<LivePlot>(ui->qwidget);
    plotTimer.start(LivePlot::TIMER_INTERVAL_MS);
}

void Dialog::writeJobLog()
{
    JobLogEntry entry = jobLogEntryFor(thread, ui->label_CPU->text());
    entry.bootVersion = ui->label_VER->text();
    // A code without a text of its own (the check stage's question) says what the window
    // showed; either way with the reason the job knows, as the error box gives it.
    entry.resultText = thread.failureText(thread.lastResult, ui->label_message->text());
    entry.seconds = thread.lastSeconds;
    entry.count = count;
    if (!thread.serialStoreProblem.isEmpty())
        entry.resultText += QStringLiteral(" | record store: ") + thread.serialStoreProblem;
    JobLog(QString::fromLatin1(JOB_LOG_FILE)).write(entry);
    showSerialNumber();
    storeJobRecord(entry);
}

void Dialog::storeJobRecord(const JobLogEntry &entry)
{
    if (!recordStoreReadable)
        return;  // said when setting.ini was read
    const JobRecord record = jobRecordFor(entry, thread);
    const StoreLocation store = recordStore;
    QMetaObject::invokeMethod(&recordContext, [store, record] {
        QString why;
        if (!writeJobRecord(store, record, &why))
            qDebug().noquote() << "record store: the job's record was not written:" << why;
    }, Qt::QueuedConnection);
}

void Dialog::showSerialNumber()
{
    if (!thread.serialStoreProblem.isEmpty())
        qDebug().noquote() << "record store:" << thread.serialStoreProblem;
    if (thread.serialNumber < 0)
        return;
    qDebug().noquote() << "serial number:" << thread.serialText << thread.serialState;
    if (plainTitle.isNull())
        plainTitle = windowTitle();
    const QString state = thread.serialState == QLatin1String("committed") ? QString()
                                                                            : QStringLiteral(" (%1)").arg(thread.serialState);
    setWindowTitle(QStringLiteral("%1 - S/N %2%3").arg(plainTitle, thread.serialText, state));
}

void Dialog::reject()
{
    // Closing mid-job would leave a chip half programmed and the worker without a window.
    if (thread.isRunning())
        return;
    QDialog::reject();
}

void Dialog::realtimeDataSlot()
{
    if (!plotClock.isValid())
        plotClock.start();
    plot->advance(plotClock.elapsed() / 1000.0);
}

void Dialog::ChangePercent(int percent)
{
    ui->progressBar->setValue(percent);
}

void Dialog::EnableControl(bool enable)
{
    ui->usenet->setEnabled(enable);
    ui->Button_Browse->setEnabled(enable);
    on_usenet_stateChanged(ui->usenet->isChecked() ? 1 : 0);
    ui->Button_PROGRAM->setEnabled(enable);
    ui->Button_VERIFY->setEnabled(enable);
    ui->lineEdit_FILE->setReadOnly(!enable);
    ui->progressBar->setValue(0);
    ui->label_com->setEnabled(enable);
    ui->comboBox_COM->setEnabled(enable);
}

void Dialog::FindDevice(QString dev)
{
    ui->label_CPU->setText(dev);
}

void Dialog::FindMessage(QString msg)
{
    ui->label_message->setText(msg);
}

void Dialog::FindBootVer(uint ver)
{
    ui->label_VER->setText(QStringLiteral("V%1.%2").arg((ver >> 8) & 0xFF).arg(ver & 0xFF));
}

void Dialog::UpdateTime(uint t)
{
    ui->label_TIME->setText(QString::number(t));
}

// A failed job: the operator must see at a glance that it failed and with which code, which
// is what the line's paperwork and a support call ask for. The job sets lastResult before it
// sends the text.
void Dialog::DialogMessage(QString msg)
{
    const QString code = QStringLiteral("0x%1").arg(thread.lastResult, 4, 16, QLatin1Char('0'));
    ui->label_message->setText(tr("失败 %1：%2").arg(code, ui->label_message->text()));
    showBox(QMessageBox::Warning, tr("Error"), tr("错误代码 %1\n%2").arg(code, msg), QMessageBox::Ok);
}

// Manual reset: the job probes on its worker thread meanwhile, so the chip is found as soon as
// the operator has reset it, whenever the box is closed.
void Dialog::ResetRequest(QString msg)
{
    showBox(QMessageBox::Information, tr("复位"), msg, QMessageBox::Ok);
}

// The job waits on its worker thread for this answer, with the link open and the chip in its
// bootloader; both answers only wake it, so the window stays live while it goes on.
void Dialog::MessageBoxx(QString msg)
{
    const QMessageBox::StandardButton answer =
        showBox(QMessageBox::Question, tr("警告"), msg, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok)
        thread.continueAfterConfirm();
    else
        thread.cancelAfterQuestion();
}

void Dialog::ProgramFinished(bool fail)
{
    // The count is of chips programmed; a verification alone programs none.
    if (fail || thread.jobMode != ISP_thread::JobMode::Program)
        return;
    ++count;
    ui->label_COUNT->setText(QString::number(count));
    openSettingsFile()->setValue(QStringLiteral("COUNT"), count);
}

void Dialog::ClickProgram()
{
    startJob(ISP_thread::JobMode::Program);
}

// The chip compared with the file, nothing erased or written: a finished board checked against
// its release image. A difference ends in the error box, with the first differing address in
// the debug output.
void Dialog::ClickVerify()
{
    startJob(ISP_thread::JobMode::VerifyOnly);
}

void Dialog::startJob(ISP_thread::JobMode mode)
{
    // A press that arrives before EnableControl(false) has greyed the button must not touch
    // the running job.
    if (thread.isRunning())
        return;
    ui->label_CPU->setText(QString());
    ui->label_VER->setText(QString());
    ui->progressBar->setValue(0);

    const QString file = ui->lineEdit_FILE->text();
    // Read at each press: an edited file takes effect.
    const JobSettings settings = readJobSettingsFile();
    const SerialSettings serial = readSerialSettings(settings);
    recordStore = serial.store;
    recordStoreReadable = serial.storeReadable;
    bool ready;
    if (ui->usenet->isChecked()) {
        ready = thread.setupNetJob(netServer, NET_SERVER_PORT, file);
    } else {
        const int portNumber = ui->comboBox_COM->currentIndex() + 1;
        ready = thread.setupSerialJob(serialPortForComNumber(portNumber), ROM_BOOT_BAUD, file);
    }
    if (!ready || !applyJobSettings(settings, thread))
        return;
    // A verification alone reserves and writes no serial number.
    thread.jobMode = mode;
    // A plan that cannot be read, or a store that cannot be named, refuses the job before
    // anything is erased; without a plan a bad STORE only keeps the records away.
    const bool planMeant = serial.plan || !serial.problem.startsWith(QLatin1String("STORE"));
    thread.serialPlan = serial.plan;
    thread.serialPlanProblem = planMeant ? serial.problem : QString();
    thread.storeLocation = serial.store;
    thread.start();
}

void Dialog::ClickBrowse()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("打开"), QStringLiteral("."),
                                                      imageFileFilter());
    if (path.isEmpty())
        return;
    ui->lineEdit_FILE->setText(path);
    SaveINI_File(path);
    checkSerialPlanOnFile(path);
}

// A serial number the chosen image cannot take is said now, while the operator is still at
// the desk, not at the next press of Program. The job checks again (against the chip too).
void Dialog::checkSerialPlanOnFile(const QString &path)
{
    const JobSettings settings = readJobSettingsFile();
    const SerialSettings serial = readSerialSettings(settings);
    if (!serial.plan)
        return;
    const std::shared_ptr<const ConvertedHex> hex = convertHexFile(path, settings.rawAddress);
    QString why;
    const int code = hex->code == 0 ? checkSerialPlanAgainstImage(*serial.plan, hex->bytes, hex->base, &why) : 0;
    if (code == 0)
        return;
    qDebug().noquote() << "serial plan:" << why;
    const QString codeText = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    showBox(QMessageBox::Warning, tr("Error"),
            tr("错误代码 %1\n%2").arg(codeText, thread.errorText(code) + QStringLiteral(": ") + why), QMessageBox::Ok);
}

void Dialog::TimeOutUpdate()
{
    fileInfo.setFile(ui->lineEdit_FILE->text());
    const QString modified = modificationText(fileInfo);
    if (modified.compare(lastModified, Qt::CaseInsensitive) == 0)
        return;
    count = 0;
    ui->label_COUNT->setText(QStringLiteral("0"));
    ui->label_MODIFIED->setText(modified);
    {
        auto settings = openSettingsFile();
        settings->setValue(QStringLiteral("LAST"), modified);
        settings->setValue(QStringLiteral("COUNT"), 0);
    }
    lastModified = modified;
}

void Dialog::on_usenet_stateChanged(int arg1)
{
    ui->label_com->setEnabled(arg1 == 0);
    ui->comboBox_COM->setEnabled(arg1 == 0);
    ui->label_ip->setEnabled(arg1 != 0);
}

void Dialog::SaveINI_File(QString file)
{
    auto settings = openSettingsFile();
    settings->setValue(QStringLiteral("FILE"), file);
    fileInfo.setFile(file);
    settings->setValue(QStringLiteral("LAST"), modificationText(fileInfo));
}

void Dialog::SaveINI_COM(int idx)
{
    openSettingsFile()->setValue(QStringLiteral("COM"), idx);
}
