// SPDX-License-Identifier: GPL-2.0-or-later
// The main window's fixed facts, how it shows what a job reports, and how it ends a job that
// failed before a chip answered.
#include <QTest>

#include "tests/app/window_bench.h"
#include "tests/support/hex_text.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/sim_chip.h"
#include "tests/job_driver/job_signal_log.h"

// Checks the main window from the outside: its layout and texts, how its controls follow a job,
// what it hands to the job thread, and what it shows when a job fails. The slots are independent,
// each building its own WindowBench, and the table-driven ones take their rows from the matching
// _data slot. The simpler tests call the window's own slots directly, while the last two click
// Program and let a real ISP_thread run into an early error. Those two must wait for the job
// before they look at its fields or at the window.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void formAfterStart();
    void comList();
    void tabOrder();
    void controlsFollowJobAndNetBox_data();
    void controlsFollowJobAndNetBox();
    void bootVersion_data();
    void bootVersion();
    void escapeClosesBetweenJobs();
    void programPassesPort_data();
    void programPassesPort();
    void failedJob_data();
    void failedJob();
};

void WindowTest::formAfterStart()
{
    WindowBench bench;
    Dialog &w = *bench.window;
    QCOMPARE(w.size(), QSize(417, 408));
    QCOMPARE(w.minimumSize(), QSize(417, 408));
    // Equal minimum and maximum sizes mean that the operator cannot resize the window.
    QCOMPARE(w.maximumSize(), QSize(417, 408));
    QCOMPARE(w.objectName(), QString("Dialog"));

    const QList<QPair<const char *, QString>> texts = {
        {"label", "CPU:"}, {"label_CPU", ""}, {"label_VER", ""},
        {"label_ip", "Network Server:192.168.1.48:48"}, {"usenet", "Use Net"}, {"label_com", "COM:"},
        {"label_3", "File:"}, {"lineEdit_FILE", ""}, {"Button_Browse", "..."},
        {"label_7", "modified:"}, {"label_MODIFIED", ""}, {"label_message", ""},
        {"Button_PROGRAM", "Program"}, {"label_5", "Count:"}, {"label_COUNT", "0"},
        {"label_4", "Time:"}, {"label_TIME", "0"}, {"label_6", "s"}};
    for (const auto &[name, text] : texts) {
        QWidget *widget = w.findChild<QWidget *>(name);
        QVERIFY2(widget, name);
        // Reading "text" as a property lets one loop serve labels, buttons, the check box and the
        // line edit, which share no base class with a text() method.
        QCOMPARE(widget->property("text").toString(), text);
    }
    QCOMPARE(bench.ui().progressBar->value(), 0);  // the form says 24
    QVERIFY(!bench.ui().progressBar->isTextVisible());
    QVERIFY(!bench.ui().usenet->isChecked());
    QCOMPARE(bench.ui().qwidget->minimumSize(), QSize(400, 200));
    // Minimum and maximum height are both 200, so only the width of this widget can vary.
    QCOMPARE(bench.ui().qwidget->maximumHeight(), 200);
}

void WindowTest::comList()
{
    // Whatever COM says, the list is the same 32 entries.
    WindowBench bench({{"COM", 31}});
    QComboBox *list = bench.ui().comboBox_COM;
    QCOMPARE(list->count(), 32);
    for (int i = 0; i < 32; ++i)
        QCOMPARE(list->itemText(i), QString("COM %1").arg(i + 1));
    // Entries are numbered from 1 but stored from 0, so a COM of 31 selects "COM 32".
    QCOMPARE(list->currentIndex(), 31);
}

void WindowTest::tabOrder()
{
    WindowBench bench;
    // The order in which Tab should reach the controls, starting from the first one.
    const QList<QWidget *> expected = {bench.ui().usenet, bench.ui().comboBox_COM,
                                       bench.ui().lineEdit_FILE, bench.ui().Button_Browse, bench.ui().Button_VERIFY,
                                       bench.ui().Button_PROGRAM};
    QWidget *at = expected.first();
    for (QWidget *next : expected.mid(1)) {
        // The focus chain also holds widgets that take no focus, so these are stepped over. The
        // step comes before the test because the search starts on a control that does take focus
        // and would otherwise never leave it.
        do
            at = at->nextInFocusChain();
        while (at->focusPolicy() == Qt::NoFocus);
        QCOMPARE(at, next);
    }
}

void WindowTest::controlsFollowJobAndNetBox_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("net");
    QTest::newRow("job ended, serial") << true << false;
    QTest::newRow("job ended, net") << true << true;  // COM list enabled although net is on
    QTest::newRow("job running, serial") << false << false;
    QTest::newRow("job running, net") << false << true;
}

void WindowTest::controlsFollowJobAndNetBox()
{
    QFETCH(bool, enable);
    QFETCH(bool, net);
    WindowBench bench;
    Ui_Dialog &ui = bench.ui();
    ui.usenet->setChecked(net);
    QCOMPARE(ui.comboBox_COM->isEnabled(), !net);  // between jobs the box decides
    QCOMPARE(ui.label_ip->isEnabled(), net);
    // A value other than 0, so that the check at the end can see EnableControl reset the bar.
    ui.progressBar->setValue(100);

    bench.window->EnableControl(enable);
    // The casts give the list a single element type, which a braced list in a range-for needs.
    // These five controls follow the argument alone, whatever the net box says.
    for (QWidget *w : {static_cast<QWidget *>(ui.usenet), static_cast<QWidget *>(ui.Button_Browse),
                       static_cast<QWidget *>(ui.Button_PROGRAM), static_cast<QWidget *>(ui.label_com),
                       static_cast<QWidget *>(ui.comboBox_COM)})
        QVERIFY2(w->isEnabled() == enable, qPrintable(w->objectName()));
    // The file field is locked by making it read-only, so its state is the reverse of the
    // argument.
    QCOMPARE(ui.lineEdit_FILE->isReadOnly(), !enable);
    // The address label still follows the net box; EnableControl does not change it in either
    // direction.
    QCOMPARE(ui.label_ip->isEnabled(), net);
    QCOMPARE(ui.progressBar->value(), 0);
}

void WindowTest::bootVersion_data()
{
    QTest::addColumn<uint>("version");
    QTest::addColumn<QString>("shown");
    // The high byte is the major and the low byte the minor number, both shown in decimal: 0x0A is
    // 10 and 0x00 is 0.
    QTest::newRow("10.0") << 0x0A00u << "V10.0";
    QTest::newRow("1.2") << 0x0102u << "V1.2";
    // 769 is 0x0301, that is 3 and 1.
    QTest::newRow("3.1") << 769u << "V3.1";
    // Without the bits above 15, 0x10203 becomes 0x0203, which reads as 2.3.
    QTest::newRow("bits above 15 ignored") << 0x10203u << "V2.3";
}

void WindowTest::bootVersion()
{
    QFETCH(uint, version);
    QFETCH(QString, shown);
    WindowBench bench;
    bench.window->FindBootVer(version);
    QCOMPARE(bench.ui().label_VER->text(), shown);
}

void WindowTest::escapeClosesBetweenJobs()
{
    WindowBench bench;
    bench.window->show();
    // The window has to be on screen first; otherwise the check that Escape hid it would pass
    // without any key.
    QVERIFY(QTest::qWaitForWindowExposed(bench.window.get()));
    QTest::keyClick(bench.window.get(), Qt::Key_Escape);
    QVERIFY(!bench.window->isVisible());
    QCOMPARE(bench.window->result(), int(QDialog::Rejected));
}

void WindowTest::programPassesPort_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("fastBaud");
    QTest::addColumn<bool>("allowLock");
    QTest::addColumn<bool>("unlockErase");
    // COM holds the list index, so 11 means COM12. Unless [Ports] names a device, the port gets
    // the Windows device prefix, here with its backslashes doubled for the C++ literal.
    QTest::newRow("COM 12") << QVariantMap{{"COM", 11}} << false << "\\\\.\\COM12" << "" << 115200 << false << false;
    // The second entry, for COM1, shows that the device is looked up by the selected port and not
    // just taken from the section.
    QTest::newRow("COM 12 named in [Ports]")
        << QVariantMap{{"COM", 11}, {"Ports/COM12", "/dev/ttyACM3"}, {"Ports/COM1", "/dev/ttyS0"}}
        << false << "/dev/ttyACM3" << "" << 115200 << false << false;
    QTest::newRow("network server from setting.ini")
        << QVariantMap{{"NETSERVER", "127.0.0.1"}} << true << "" << "127.0.0.1" << 115200 << false << false;
    QTest::newRow("fast download speed from setting.ini")
        << QVariantMap{{"FASTBAUD", 921600}} << false << "\\\\.\\COM1" << "" << 921600 << false << false;
    // A speed that cannot be read as a number falls back to 115200, the same value as when
    // FASTBAUD is absent.
    QTest::newRow("fast download speed that is no number")
        << QVariantMap{{"FASTBAUD", "fast"}} << false << "\\\\.\\COM1" << "" << 115200 << false << false;
    QTest::newRow("protection switches on")
        << QVariantMap{{"ALLOW_LOCK", 1}, {"UNLOCK_ERASE", 1}} << false << "\\\\.\\COM1" << "" << 115200 << true << true;
    // Neither "yes" nor 2 turns a switch on, so a mistyped value leaves locking and unlock-erase
    // off.
    QTest::newRow("protection switches that are no 0 or 1")
        << QVariantMap{{"ALLOW_LOCK", "yes"}, {"UNLOCK_ERASE", 2}} << false << "\\\\.\\COM1" << "" << 115200 << false
        << false;
}

// The HEX file is missing, so each job ends in its first stage; what it was given remains.
void WindowTest::programPassesPort()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, net);
    QFETCH(QString, port);
    QFETCH(QString, address);
    QFETCH(int, fastBaud);
    QFETCH(bool, allowLock);
    QFETCH(bool, unlockErase);
    settings.insert("FILE", "missing.hex");
    WindowBench bench(settings);
    bench.ui().usenet->setChecked(net);
    bench.ui().Button_PROGRAM->click();
    // The job's fields are read only once its thread has ended, so the test and the thread do not
    // touch them at the same time.
    QVERIFY(bench.window->job().wait(10000));
    ISP_thread &job = bench.window->job();
    QCOMPARE(job.useNet, net);
    QCOMPARE(job.filePath, QString("missing.hex"));
    QCOMPARE(job.fastBaud, fastBaud);
    QCOMPARE(job.allowLock, allowLock);
    QCOMPARE(job.unlockErase, unlockErase);
    // Only the fields of the chosen connection are compared. The sync attempts differ widely, 5
    // over the network against 5000 on a serial port.
    if (net) {
        QCOMPARE(job.netAddress, address);
        QCOMPARE(job.netPort, quint16(48));
        QCOMPARE(job.syncAttempts, 5);
    } else {
        QCOMPARE(job.portName, port);
        QCOMPARE(job.baudRate, 38400);
        QCOMPARE(job.syncAttempts, 5000);
    }
}

void WindowTest::failedJob_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("net");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");  // what the box says beyond the code's text
    QTest::newRow("HEX file missing")
        << QVariantMap{{"FILE", "missing.hex"}} << false
        << QString::fromUtf8("文件转换...错误") << QString::fromUtf8("HEX文件-打开错误") << 0x1000 << QString();
    // Without a COM setting the first entry is selected, so it is the [Ports] line for COM1 that
    // leads to the device that does not exist.
    QTest::newRow("port cannot be opened")
        << QVariantMap{{"FILE", "app.hex"}, {"Ports/COM1", "/nonexistent/tty"}} << false
        << QString::fromUtf8("打开端口...错误") << QString::fromUtf8("通讯-打开串口错误") << 0x3000
        << QString::fromUtf8("串口/nonexistent/tty不存在");
    QTest::newRow("no chip on the network")
        << QVariantMap{{"FILE", "app.hex"}} << true
        << QString::fromUtf8("检测芯片...错误") << QString::fromUtf8("检测-没有发现支持的设备") << 0x2000
        << QString::fromUtf8("请检查网络编程器");
}

void WindowTest::failedJob()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, net);
    QFETCH(QString, message);
    QFETCH(QString, box);
    QFETCH(int, code);
    QFETCH(QString, reason);

    QTemporaryDir hexDir;
    const QString hexPath = hexDir.filePath("app.hex");
    QVERIFY(writeHexFile(hexPath, 0, QByteArray(64, '\x22')));
    // The table cannot know the temporary directory, so "app.hex" is a placeholder replaced here
    // by the real path; "missing.hex" stays as it is and fails to open.
    if (settings.value("FILE") == "app.hex")
        settings["FILE"] = hexPath;
    settings.insert("COUNT", 4);
    // LAST is set to the file's own time so that the file-change check does not reset the count. A
    // 4 at the end then shows that the failed job left it alone.
    settings.insert("LAST", modifiedText(settings.value("FILE").toString()));
    // The window's network job binds the programmer's port 48: that happens in a network
    // namespace of the test's own, where nothing answers at the namespace's own address.
    SimChip network;
    if (net) {
        if (!network.startNetwork())
            SKIP_WITHOUT_NAMESPACE("no network namespace: " + network.error());
        // The address has to be in the settings before the bench is built from them.
        settings.insert("NETSERVER", network.address());
    }
    WindowBench bench(settings);
    // Attached before the click, so that signals from the very start of the job are recorded too.
    JobSignalLog log(bench.window->job());
    Ui_Dialog &ui = bench.ui();
    ui.usenet->setChecked(net);
    // Stands for the time left by an earlier job, so a label that was not updated can be
    // recognised below.
    ui.label_TIME->setText("7");

    // The job's thread starts inside the namespace and stays there.
    if (net)
        QVERIFY(network.runInNamespace([&] { ui.Button_PROGRAM->click(); }));
    else
        ui.Button_PROGRAM->click();
    // The wait keeps the event loop running, which the window needs to receive what the job's
    // thread reports.
    QTRY_VERIFY_WITH_TIMEOUT(log.ended(), 20000);
    // The failure and its code where the operator looks, and in a warning box with the reason.
    const QString codeText = QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    // For the missing HEX file the label reads "失败 0x1000：文件转换...错误": the code, then the stage
    // that failed.
    QCOMPARE(ui.label_message->text(), QString::fromUtf8("失败 %1：%2").arg(codeText, message));
    QCOMPARE(int(bench.boxes.size()), 1);
    QCOMPARE(bench.boxes[0].title, QString("Error"));
    const QString boxText = bench.boxes[0].text;
    // The box puts the code on its first line and the error's own text on the second; the reason
    // may stand anywhere after that, so it is searched for separately.
    QVERIFY2(boxText.startsWith(QString::fromUtf8("错误代码 %1\n%2").arg(codeText, box)), qPrintable(boxText));
    QVERIFY2(boxText.contains(reason), qPrintable(boxText));
    QCOMPARE(bench.boxes[0].icon, QMessageBox::Warning);
    // After a failure the controls must be usable again, or the operator could not correct the
    // cause and retry.
    QVERIFY(ui.Button_PROGRAM->isEnabled());
    QVERIFY(ui.Button_Browse->isEnabled());
    QVERIFY(!ui.lineEdit_FILE->isReadOnly());
    QCOMPARE(ui.label_COUNT->text(), QString("4"));
    QCOMPARE(bench.stored("COUNT").toInt(), 4);
    // The failed job's own seconds replace the last job's, as a good job's would.
    bool seconds = false;
    // toUInt sets the flag, which is read only to the right of the &&, so a label that is no
    // number fails. One second of tolerance is allowed above the job's own figure.
    QVERIFY2(ui.label_TIME->text().toUInt(&seconds) <= uint(bench.window->job().lastSeconds) + 1 && seconds &&
                 ui.label_TIME->text() != QLatin1String("7"),
             qPrintable(ui.label_TIME->text()));

    // One line in the job log, with the code, its text with the box's reason behind it and the
    // unchanged count; no image was checked, so no protection level.
    QTRY_COMPARE(bench.jobLogLines().size(), 1);
    const QString line = bench.jobLogLines().first();
    // The missing file gives ",0x1000,HEX文件-打开错误,". With a reason, a full-width colon and the
    // reason follow the text in the same column, and no closing comma is required.
    const QString resultColumns = QStringLiteral(",0x%1,%2").arg(code, 4, 16, QLatin1Char('0')).arg(box)
                                  + (reason.isEmpty() ? QStringLiteral(",") : QString::fromUtf8("：") + reason);
    QVERIFY2(line.contains(resultColumns), qPrintable(line));
    // The commas on both sides make the path match as a whole column and not as part of a longer
    // one.
    QVERIFY2(line.contains(QLatin1Char(',') + settings.value("FILE").toString() + QLatin1Char(',')),
             qPrintable(line));
    QVERIFY2(line.endsWith(",4,,,"), qPrintable(line));  // no protection level read, no serial number
}

// QTEST_MAIN, with a skipped network row reported to CTest.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Fixes the resolution at 96 dpi, as QTEST_MAIN does, so that font sizes do not depend on the
    // machine's screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    WindowTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int rc = QTest::qExec(&tc, argc, argv);
    // A failure takes precedence: the skip code is returned only when no test failed and a row was
    // skipped, so a skip cannot hide an error.
    return rc == 0 && netskip::skipped() ? netskip::kSkipExitCode : rc;
}
#include "test_window.moc"
