// SPDX-License-Identifier: GPL-2.0-or-later
// setting.ini as the window reads and writes it, and the file-change timer's count reset.
#include <QTest>

#include "app/job_settings_file.h"
#include "tests/app/window_bench.h"
#include "tests/support/hex_text.h"

// Opens the window on prepared settings and compares what its labels and controls show with what
// is stored afterwards. Qt Test runs the private slots one after another, and a slot with a _data
// partner once per row, whose values QFETCH picks up by column name. Each run builds its own
// WindowBench, so no count, path or address carries over to the next. The tests of the count at
// start and after a rebuild also write a real HEX file, because the count is tied to that file's
// modification time.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void countAtStart_data();
    void countAtStart();
    void countResetWhenFileRebuilt();
    void comOutOfRange_data();
    void comOutOfRange();
    void typingWritesFileAndLast();
    void successfulJobWritesCount();
    void netServer_data();
    void netServer();
    void eraseSetting_data();
    void eraseSetting();
};

// The stored LAST is compared with the file's time half a second after the start.
void SettingsTest::countAtStart_data()
{
    QTest::addColumn<bool>("fileChangedMeanwhile");
    QTest::addColumn<QString>("count");
    QTest::newRow("same file time keeps the count") << false << "3";
    QTest::newRow("file rebuilt while closed restarts it") << true << "0";
}

void SettingsTest::countAtStart()
{
    QFETCH(bool, fileChangedMeanwhile);
    QFETCH(QString, count);
    QTemporaryDir hexDir;
    const QString hex = hexDir.filePath("a.hex");
    QVERIFY(writeHexFile(hex, 0, QByteArray(32, 'x')));
    // The file was written a moment ago, so a time in 2001 cannot match it and plays the part of a
    // rebuild.
    const QString last = fileChangedMeanwhile ? "Mon Jan 1 00:00:00 2001" : modifiedText(hex);

    // LAST in another letter case still counts as the same time.
    WindowBench bench({{"FILE", hex}, {"LAST", last.toUpper()}, {"COUNT", 3}});
    // Until the check has run the labels show the stored values as they are, so the count is still
    // 3 in both rows.
    QCOMPARE(bench.ui().label_COUNT->text(), QString("3"));
    QCOMPARE(bench.ui().label_MODIFIED->text(), last.toUpper());
    QVERIFY(bench.fileChecked());
    QCOMPARE(bench.ui().label_COUNT->text(), count);
    QCOMPARE(bench.stored("COUNT").toString(), count);
    QCOMPARE(bench.stored("LAST").toString(), modifiedText(hex));
    // With an unchanged time the stored LAST takes the file's own spelling, while the label keeps
    // the capitals it was loaded with.
    QCOMPARE(bench.ui().label_MODIFIED->text(), fileChangedMeanwhile ? modifiedText(hex) : last.toUpper());
}

void SettingsTest::countResetWhenFileRebuilt()
{
    QTemporaryDir hexDir;
    const QString hex = hexDir.filePath("a.hex");
    QVERIFY(writeHexFile(hex, 0, QByteArray(32, 'x')));
    WindowBench bench({{"FILE", hex}, {"LAST", modifiedText(hex)}, {"COUNT", 5}});
    QVERIFY(bench.fileChecked());
    QCOMPARE(bench.ui().label_COUNT->text(), QString("5"));

    QFile file(hex);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // An hour back differs from the first time however fast the test runs, and shows that an older
    // time counts as a change just as a newer one would.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(bench.ui().label_COUNT->text(), QString("0"), 1500);
    QCOMPARE(bench.stored("COUNT").toInt(), 0);
    QCOMPARE(bench.stored("LAST").toString(), modifiedText(hex));
    QCOMPARE(bench.ui().label_MODIFIED->text(), modifiedText(hex));
}

void SettingsTest::comOutOfRange_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("written");
    QTest::newRow("last entry") << QVariant(31) << 31 << 31;
    QTest::newRow("beyond the list") << QVariant(32) << -1 << -1;
    QTest::newRow("negative") << QVariant(-4) << -1 << -1;
    // Text that is no number converts to 0, which selects the first entry.
    QTest::newRow("not a number") << QVariant("abc") << 0 << 0;
}

void SettingsTest::comOutOfRange()
{
    QFETCH(QVariant, stored);
    QFETCH(int, index);
    QFETCH(int, written);
    WindowBench bench({{"COM", stored}});
    QCOMPARE(bench.ui().comboBox_COM->currentIndex(), index);
    // For the text row toInt() gives 0 whether or not the window rewrote COM, so comparing the
    // stored value there would prove nothing.
    if (index != 0)
        QCOMPARE(bench.stored("COM").toInt(), written);
}

void SettingsTest::typingWritesFileAndLast()
{
    QTemporaryDir hexDir;
    const QString hex = hexDir.filePath("a.hex");
    QVERIFY(writeHexFile(hex, 0, QByteArray(32, 'x')));
    WindowBench bench;
    QLineEdit *edit = bench.ui().lineEdit_FILE;
    // Every keystroke writes FILE and LAST; LAST is empty while no such file exists.
    QString typed;
    for (QChar c : hex) {
        QTest::keyClick(edit, c.toLatin1());
        typed += c;
        QCOMPARE(bench.stored("FILE").toString(), typed);
        // One character short, the path ends in "a.he" and names no file, so LAST must be empty;
        // the last keystroke then fills it.
        if (typed.size() == hex.size() - 1)
            QCOMPARE(bench.stored("LAST").toString(), QString());
    }
    QCOMPARE(bench.stored("LAST").toString(), modifiedText(hex));
}

void SettingsTest::successfulJobWritesCount()
{
    WindowBench bench({{"COUNT", 2}});
    for (int expected : {3, 4}) {
        bench.window->ProgramFinished(false);
        QCOMPARE(bench.ui().label_COUNT->text(), QString::number(expected));
        QCOMPARE(bench.stored("COUNT").toInt(), expected);
    }
    // The argument tells whether the job failed: two calls with false took the count from 2 to 4,
    // and this one leaves it there.
    bench.window->ProgramFinished(true);
    QCOMPARE(bench.stored("COUNT").toInt(), 4);
}

void SettingsTest::netServer_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("address");
    QTest::newRow("missing: default, written for the operator") << QVariantMap{} << "192.168.1.48";
    QTest::newRow("operator's address") << QVariantMap{{"NETSERVER", "10.1.2.3"}} << "10.1.2.3";
    // A host name does not count as an address, so the default is shown.
    QTest::newRow("no address: default") << QVariantMap{{"NETSERVER", "box.local"}} << "192.168.1.48";
}

void SettingsTest::netServer()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, address);
    WindowBench bench(settings);
    QCOMPARE(bench.ui().label_ip->text(), "Network Server:" + address + ":48");
    // Only the row without NETSERVER expects the window to write the default into the settings.
    if (settings.isEmpty())
        QCOMPARE(bench.stored("NETSERVER").toString(), address);
}

void SettingsTest::eraseSetting_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("usedOnly");
    QTest::newRow("missing: the whole flash") << QVariantMap{} << false;
    QTest::newRow("all") << QVariantMap{{"ERASE", "all"}} << false;
    QTest::newRow("used, any case and spaces") << QVariantMap{{"ERASE", " Used "}} << true;
    QTest::newRow("anything else: the whole flash") << QVariantMap{{"ERASE", "sectors"}} << false;
}

void SettingsTest::eraseSetting()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, usedOnly);
    WindowBench bench(settings);
    // The reader is called directly and takes no path, so the bench must be built first even
    // though its window is not looked at.
    QCOMPARE(readJobSettingsFile().eraseUsedOnly, usedOnly);
}

QTEST_MAIN(SettingsTest)
#include "test_settings.moc"
