// SPDX-License-Identifier: GPL-2.0-or-later
// Whole jobs through the window against the simulated chip: a plain success on an LPC2148,
// and the new boot's question answered OK or Cancel while the window stays live.
#include <QTest>

#include "store/record_store.h"
#include "tests/app/window_bench.h"
#include "tests/support/hex_text.h"
#include "tests/job_driver/job_signal_log.h"
#include "tests/job_driver/new_boot_fixture.h"
#include "tests/support/sim_chip.h"

class WindowJobs : public QObject {
    Q_OBJECT
private slots:
    void successOnLpc2148();
    void manualResetAsksTheOperator();
    void serialNumberFromThePlan();
    void questionAnswered_data();
    void questionAnswered();
    void verifyButtonWritesNothing();
};

void WindowJobs::successOnLpc2148()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("lpc2148"), qPrintable(chip.error()));
    const QString sample = QStringLiteral(SAMPLE_HEX);
    WindowBench bench({{"FILE", sample}, {"LAST", modifiedText(sample)}, {"COUNT", 2},
                       {"Ports/COM1", chip.portPath()}});
    JobSignalLog log(bench.window->job());
    Ui_Dialog &ui = bench.ui();

    ui.Button_PROGRAM->click();
    QTRY_VERIFY2_WITH_TIMEOUT(log.ended(), qPrintable(log.entries.join(" | ")), 60000);
    QCOMPARE(JobSignalLog::joined(log.tailFrom(QString::fromUtf8("FindMessage 程序下载..."))),
             JobSignalLog::joined({QString::fromUtf8("FindMessage 程序下载..."), QString::fromUtf8("FindMessage 校验..."),
                          "UpdateTime", "EnableControl(true)", "ProgramFinished(false)",
                          QString::fromUtf8("FindMessage 程序下载...成功，已校验")}));
    QVERIFY(bench.boxes.empty());
    QCOMPARE(ui.label_message->text(), QString::fromUtf8("程序下载...成功，已校验"));
    QCOMPARE(ui.label_COUNT->text(), QString("3"));
    QCOMPARE(bench.stored("COUNT").toInt(), 3);
    QCOMPARE(ui.progressBar->value(), 0);  // the last ChangePercent(100) is reset by EnableControl
    QCOMPARE(log.percents.last(), 100);
    QCOMPARE(ui.label_VER->text(), QString("V2.12"));
    QVERIFY(ui.label_CPU->text().contains("2148"));
    QCOMPARE(ui.label_TIME->text(), QString::number(log.seconds));
    QVERIFY(ui.Button_PROGRAM->isEnabled());

    // The job log's line: the sample's size, the chip (quoted: its name holds a comma), its
    // part ID and boot version, success, the count after the job and the image's code read
    // protection level.
    QTRY_COMPARE(bench.jobLogLines().size(), 1);
    const QString line = bench.jobLogLines().first();
    const QString expected = QStringLiteral(",%1,%2,%3,0x0402ff25,V2.12,,0x0000,%4,")
                                 .arg(QFileInfo(sample).size())
                                 .arg(chip.portPath(), QLatin1Char('"') + ui.label_CPU->text() + QLatin1Char('"'))
                                 .arg(QString::fromUtf8("程序下载...成功，已校验"));
    QVERIFY2(line.contains(sample + QLatin1Char(',')) && line.contains(expected), qPrintable(line));
    QVERIFY2(line.endsWith(",3,none,,"), qPrintable(line));  // no serial number

    // The flash holds the sample byte for byte, and the boot ROM accepts it as user code.
    const QJsonObject report = chip.stop();
    QFile hex(sample);
    QVERIFY(hex.open(QIODevice::ReadOnly));
    QByteArray image;
    for (const QByteArray &line : hex.readAll().split('\n')) {
        const QByteArray record = QByteArray::fromHex(line.trimmed().mid(1));
        if (record.size() > 4 && record[3] == 0)
            image.append(record.mid(4, uchar(record[0])));
    }
    QCOMPARE(SimChip::flashDump(report, "flash").left(image.size()), image);
    QVERIFY(report.value("userCodeValid").toBool());
}

// A raw binary at BINADDRESS, programmed with Program, then checked with Verify: the check
// writes nothing, passes, and does not count as a chip programmed.
void WindowJobs::verifyButtonWritesNothing()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("lpc2148", {"--reset-on-open"}), qPrintable(chip.error()));
    // The image is a pattern, not a program: the start check stays out of it.
    WindowBench bench({{"BINADDRESS", "0x0"}, {"CHECK_VECTORS", 0}, {"COUNT", 0}, {"Ports/COM1", chip.portPath()}});
    QByteArray image(6000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 31 + 7);
    const QString file = bench.path("app.bin");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(image) == image.size());
    out.close();
    Ui_Dialog &ui = bench.ui();
    ui.lineEdit_FILE->setText(file);
    // The file-change timer sees the new file once and restarts the count; the count compared
    // below is the one after that.
    QVERIFY(bench.fileChecked());
    ui.Button_PROGRAM->click();
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle() && ui.label_message->text() == QString::fromUtf8("程序下载...成功，已校验"),
                             60000);
    const QString programmed = ui.label_COUNT->text();
    ui.Button_VERIFY->click();
    QTRY_VERIFY_WITH_TIMEOUT(bench.idle() && ui.label_message->text().startsWith(QString::fromUtf8("校验...")), 60000);
    QCOMPARE(ui.label_message->text(), QString::fromUtf8("校验...成功"));
    QVERIFY(bench.boxes.empty());
    QCOMPARE(ui.label_COUNT->text(), programmed);
    const QStringList commands = SimChip::commands(chip.stop());
    const QStringList verify = commands.mid(commands.lastIndexOf("Synchronized"));
    for (const QString &c : verify)
        QVERIFY2(!c.startsWith("E ") && !c.startsWith("W ") && !c.startsWith("C ") && !c.startsWith("fast"),
                 qPrintable(verify.join(" | ")));
}

// [Reset] RESET_MODE=manual: the window asks the operator in a box (answered at once here, as
// by an operator who has already reset the chip), and the job finds the chip and programs it.
void WindowJobs::manualResetAsksTheOperator()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("lpc2148"), qPrintable(chip.error()));
    const QString sample = QStringLiteral(SAMPLE_HEX);
    WindowBench bench({{"FILE", sample}, {"LAST", modifiedText(sample)}, {"Ports/COM1", chip.portPath()},
                       {"Reset/RESET_MODE", "manual"}});
    JobSignalLog log(bench.window->job());
    QStringList lines;
    bench.window->job().channel.lineTrace = [&lines](const char *event) { lines << event; };

    bench.ui().Button_PROGRAM->click();
    QTRY_VERIFY2_WITH_TIMEOUT(log.ended(), qPrintable(log.entries.join(" | ")), 60000);
    QCOMPARE(bench.ui().label_message->text(), QString::fromUtf8("程序下载...成功，已校验"));
    QCOMPARE(int(bench.boxes.size()), 1);
    QCOMPARE(bench.boxes.front().icon, QMessageBox::Information);
    QCOMPARE(bench.boxes.front().text, QString::fromUtf8("请按住ISP键并按复位键..."));
    QVERIFY2(lines.filter(QRegularExpression("^(DTR|RTS) ")).isEmpty(), qPrintable(lines.join(", ")));
}

// [Serial] in setting.ini: the number lands in the flash, the title bar shows it, and the job's
// row with its number is in corvane.db beside setting.ini.
void WindowJobs::serialNumberFromThePlan()
{
    SimChip chip;
    QVERIFY2(chip.startSerial("lpc2148"), qPrintable(chip.error()));
    // The sample with a place reserved for the number behind its code: four erased bytes.
    QTemporaryDir dir;
    const QString sample = dir.filePath("blinky-serial.hex");
    QFile original(QStringLiteral(SAMPLE_HEX)), reserved(sample);
    QVERIFY(original.open(QIODevice::ReadOnly) && reserved.open(QIODevice::WriteOnly));
    QVERIFY(reserved.write(original.readAll().replace(":00000001FF", ":04008C00FFFFFFFF74\n:00000001FF")) > 0);
    reserved.close();
    WindowBench bench({{"FILE", sample}, {"LAST", modifiedText(sample)}, {"Ports/COM1", chip.portPath()},
                       {"BENCH", "bench 7"}, {"Serial/ADDRESS", "0x8C"}, {"Serial/FORMAT", "u32be"},
                       {"Serial/FIRST", "0x0A0B0C0D"}, {"Serial/LAST", "0x0A0B0CFF"}});
    JobSignalLog log(bench.window->job());
    bench.window->setWindowTitle("Corvane");
    bench.ui().Button_PROGRAM->click();
    QTRY_VERIFY2_WITH_TIMEOUT(log.ended(), qPrintable(log.entries.join(" | ")), 60000);
    QCOMPARE(bench.ui().label_message->text(), QString::fromUtf8("程序下载...成功，已校验"));
    QTRY_COMPARE(bench.window->windowTitle(), QStringLiteral("Corvane - S/N 168496141"));
    QCOMPARE(SimChip::flashDump(chip.stop(), "flash").mid(0x8C, 4).toHex(), QByteArray("0a0b0c0d"));

    bench.window->waitForRecords();
    StoreLocation store;
    QString why;
    QVERIFY(parseStoreLocation(bench.path("corvane.db"), &store, &why));
    const auto opened = RecordStore::open(store, &why);
    QVERIFY2(opened, qPrintable(why));
    QList<JobRecord> records;
    QVERIFY2(opened->jobs({}, &records, &why), qPrintable(why));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].serial, 0x0A0B0C0D);
    QCOMPARE(records[0].bench, QStringLiteral("bench 7"));
    QCOMPARE(records[0].link, chip.portPath());
}

void WindowJobs::questionAnswered_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void WindowJobs::questionAnswered()
{
    QFETCH(bool, confirm);
    SimChip chip;
    QVERIFY2(chip.startSerial("newboot", NEW_BOOT_ARGS), qPrintable(chip.error()));
    WindowBench bench({{"Ports/COM1", chip.portPath()}});
    QVERIFY(writeDeviceDatabase());
    const QString hexPath = bench.path("id6.hex");
    QVERIFY(writeHexFile(hexPath, NEW_BOOT_BANK_A, imageWithId(0x10000, 6)));
    bench.ui().lineEdit_FILE->setText(hexPath);
    QVERIFY(bench.fileChecked());  // the new file's time has reset the count to 0
    JobSignalLog log(bench.window->job());
    Ui_Dialog &ui = bench.ui();

    // While the question is open the job holds the chip: the window refuses to close or to
    // start another job, and its controls stay disabled.
    bool checkedWhileOpen = false;
    bench.whileBoxOpen = [&] {
        if (checkedWhileOpen)
            return;  // a later box is no question
        checkedWhileOpen = true;
        bench.window->show();
        QTest::keyClick(bench.window.get(), Qt::Key_Escape);
        QVERIFY(bench.window->isVisible());
        QVERIFY(bench.window->job().isRunning());
        QVERIFY(!ui.Button_PROGRAM->isEnabled());
        QVERIFY(!ui.comboBox_COM->isEnabled());
        bench.window->ClickProgram();
        QCOMPARE(bench.window->job().filePath, hexPath);
    };
    bench.answer = confirm ? QMessageBox::Ok : QMessageBox::Cancel;

    // The job's progress reaches the bar on its way (the question above already shows the
    // window live while the job runs; when the bar's values arrive depends on the machine's load).
    QList<int> shown;
    connect(ui.progressBar, &QProgressBar::valueChanged, this, [&](int value) { shown << value; });

    ui.Button_PROGRAM->click();
    QTRY_VERIFY2_WITH_TIMEOUT(log.ended(), qPrintable(log.entries.join(" | ")), 60000);
    QVERIFY(checkedWhileOpen);
    QStringList boxTexts;
    for (const RecordedBox &box : bench.boxes)
        boxTexts << box.title + QLatin1Char(' ') + box.text;
    // The question only: no error box after Cancel.
    QVERIFY2(bench.boxes.size() == 1, qPrintable(boxTexts.join(" | ")));
    QCOMPARE(bench.boxes[0].title, QString::fromUtf8("警告"));
    QCOMPARE(bench.boxes[0].icon, QMessageBox::Question);
    QVERIFY(bench.boxes[0].text.endsWith("0x2A3B4C5D"));
    QVERIFY(ui.Button_PROGRAM->isEnabled());

    const QJsonObject report = chip.stop();
    const QByteArray bank = SimChip::flashDump(report, "bankA");
    if (confirm) {
        QCOMPARE(ui.label_message->text(), QString::fromUtf8("程序下载...成功"));
        QCOMPARE(ui.label_COUNT->text(), QString("1"));
        QVERIFY2(std::any_of(shown.begin(), shown.end(), [](int v) { return v > 0 && v < 100; }),
                 "no progress was shown on the way");
        QVERIFY(report.value("newBoot").toObject().value("crcOk").toBool());
        QCOMPARE(bank.left(0x1000), imageWithId(0x10000, 6).left(0x1000));
    } else {
        QCOMPARE(ui.label_message->text(), QString::fromUtf8("检测程序...错误"));
        QCOMPARE(ui.label_COUNT->text(), QString("0"));
        QCOMPARE(bank, QByteArray(bank.size(), '\xFF'));
        // The tool is ready again: Escape now closes the window.
        QTest::keyClick(bench.window.get(), Qt::Key_Escape);
        QVERIFY(!bench.window->isVisible());
    }
    // The job log says what happened, and who stopped it: result code, then text.
    const QByteArray columns = confirm ? QByteArray(",0x0000,程序下载...成功,")
                                       : QByteArray(",0x5004,检测程序...错误：操作员在提问时选择了取消,");
    const auto lastLine = [&] {
        QFile jobLog(bench.path("corvane-log.csv"));
        return jobLog.open(QIODevice::ReadOnly) ? jobLog.readAll().trimmed().split('\n').last() : QByteArray();
    };
    QTRY_VERIFY2(lastLine().contains(columns), lastLine().constData());
}

QTEST_MAIN(WindowJobs)
#include "test_window_jobs.moc"
