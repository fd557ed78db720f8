// SPDX-License-Identifier: GPL-2.0-or-later
// A serial plan from its keys: the bytes and the text of a number in each form, and the plans
// that are refused, each with the key to blame.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "job/serial_plan.h"

namespace {

using Keys = QMap<QString, QString>;

bool planFrom(const Keys &keys, SerialPlan *plan, QString *why)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("setting.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup("Serial");
        for (auto it = keys.begin(); it != keys.end(); ++it)
            settings.setValue(it.key(), it.value());
    }
    return readSerialPlanFile(path, plan, why);
}

}  // namespace

class SerialPlanTest : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void refused_data();
    void refused();
    void sequenceNames();
    void fileWithoutSection();
};

void SerialPlanTest::forms_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const Keys base{{"ADDRESS", "0x7F00"}, {"FIRST", "1"}, {"LAST", "4294967295"}};
    auto with = [&](Keys k, const Keys &more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            k[it.key()] = it.value();
        return k;
    };
    QTest::newRow("u32le") << with(base, {{"FORMAT", "u32le"}}) << qint64(0x12345678)
                           << QByteArray::fromHex("78563412") << "305419896";
    QTest::newRow("u32be, upper case name") << with(base, {{"FORMAT", "U32BE"}}) << qint64(0x12345678)
                                            << QByteArray::fromHex("12345678") << "305419896";
    QTest::newRow("u64le") << with(base, {{"FORMAT", "u64le"}, {"LAST", "0x7000000000000000"}})
                           << qint64(0x0102030405060708) << QByteArray::fromHex("0807060504030201")
                           << "72623859790382856";
    QTest::newRow("ascii-dec, zero padded") << with(base, {{"FORMAT", "ascii-dec"}, {"WIDTH", "6"}, {"LAST", "999999"}})
                                            << qint64(42) << QByteArray("000042") << "000042";
    QTest::newRow("ascii-dec with prefix") << with(base, {{"FORMAT", "ascii-dec"}, {"WIDTH", "4"}, {"PREFIX", "LN4-"}, {"LAST", "9999"}})
                                           << qint64(1042) << QByteArray("LN4-1042") << "LN4-1042";
    QTest::newRow("ascii-hex") << with(base, {{"FORMAT", "ascii-hex"}, {"WIDTH", "8"}})
                               << qint64(0xBEEF) << QByteArray("0000BEEF") << "0000BEEF";
    QTest::newRow("ascii-dec, LAST filling WIDTH") << with(base, {{"FORMAT", "ascii-dec"}, {"WIDTH", "2"}, {"LAST", "99"}})
                                                   << qint64(99) << QByteArray("99") << "99";
    QTest::newRow("ascii-hex, LAST filling WIDTH") << with(base, {{"FORMAT", "ascii-hex"}, {"WIDTH", "2"}, {"LAST", "0xFF"}})
                                                   << qint64(0xFF) << QByteArray("FF") << "FF";
    QTest::newRow("mac, limits in MAC notation") << with(base, {{"FORMAT", "mac"}, {"FIRST", "00:1A:2B:00:00:00"}, {"LAST", "00-1A-2B-FF-FF-FF"}})
                                                 << qint64(0x001A2B3C4D5E) << QByteArray::fromHex("001A2B3C4D5E")
                                                 << "00:1A:2B:3C:4D:5E";
}

void SerialPlanTest::forms()
{
    QFETCH(Keys, keys);
    QFETCH(qint64, number);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    SerialPlan plan;
    QString why;
    QVERIFY2(planFrom(keys, &plan, &why), qPrintable(why));
    QCOMPARE(plan.address, 0x7F00u);
    QCOMPARE(plan.bytesFor(number).toHex(), bytes.toHex());
    QCOMPARE(plan.byteCount(), bytes.size());
    QCOMPARE(plan.textFor(number), text);
}

// SEQUENCE names the store's sequence; without it the sequence is known by FIRST only.
void SerialPlanTest::sequenceNames()
{
    const Keys keys{{"ADDRESS", "0x1000"}, {"FORMAT", "u32le"}, {"FIRST", "1000"}, {"LAST", "1999"}};
    SerialPlan a, b, named;
    QString why;
    QVERIFY2(planFrom(keys, &a, &why), qPrintable(why));
    Keys changed = keys;
    changed["LAST"] = "2999";
    changed["STEP"] = "2";
    QVERIFY2(planFrom(changed, &b, &why), qPrintable(why));
    QCOMPARE(b.sequence().name, a.sequence().name);
    changed["SEQUENCE"] = "board-rev.b_2";
    QVERIFY2(planFrom(changed, &named, &why), qPrintable(why));
    QCOMPARE(named.sequence().name, QStringLiteral("board-rev.b_2"));
    QVERIFY(named.sequence().named);
}

void SerialPlanTest::refused_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("blamed");

    const Keys ok{{"ADDRESS", "0x1000"}, {"FORMAT", "u32le"}, {"FIRST", "1"}, {"LAST", "100"}};
    auto with = [&](const Keys &more, const QString &drop = QString()) {
        Keys k = ok;
        k.remove(drop);
        for (auto it = more.begin(); it != more.end(); ++it)
            k[it.key()] = it.value();
        return k;
    };
    QTest::newRow("no address") << with({}, "ADDRESS") << "ADDRESS";
    QTest::newRow("address beyond 32 bits") << with({{"ADDRESS", "0x100000000"}}) << "ADDRESS";
    QTest::newRow("unknown form") << with({{"FORMAT", "u16le"}}) << "FORMAT";
    QTest::newRow("ASCII without width") << with({{"FORMAT", "ascii-dec"}}) << "WIDTH";
    QTest::newRow("width on a binary form") << with({{"WIDTH", "4"}}) << "WIDTH";
    QTest::newRow("first above last") << with({{"FIRST", "101"}}) << "FIRST";
    QTest::newRow("step 0") << with({{"STEP", "0"}}) << "STEP";
    QTest::newRow("negative first") << with({{"FIRST", "-5"}}) << "FIRST";
    QTest::newRow("last too wide for u32") << with({{"LAST", "4294967296"}}) << "LAST";
    QTest::newRow("last too wide for its digits") << with({{"FORMAT", "ascii-dec"}, {"WIDTH", "2"}}) << "LAST";
    QTest::newRow("last one past two decimal digits") << with({{"FORMAT", "ascii-dec"}, {"WIDTH", "2"}, {"LAST", "100"}}) << "LAST";
    QTest::newRow("last one past two hex digits") << with({{"FORMAT", "ascii-hex"}, {"WIDTH", "2"}, {"LAST", "0x100"}}) << "LAST";
    QTest::newRow("sequence named like a number") << with({{"SEQUENCE", "1000.."}}) << "SEQUENCE";
    QTest::newRow("sequence name with a space") << with({{"SEQUENCE", "board b"}}) << "SEQUENCE";
    QTest::newRow("last too wide for a MAC") << with({{"FORMAT", "mac"}, {"LAST", "0x1000000000000"}}) << "LAST";
}

void SerialPlanTest::refused()
{
    QFETCH(Keys, keys);
    QFETCH(QString, blamed);
    SerialPlan plan;
    QString why;
    QVERIFY(!planFrom(keys, &plan, &why));
    QVERIFY2(why.contains(blamed), qPrintable(why));
}

// corvane-cli's plan file may leave the section out.
void SerialPlanTest::fileWithoutSection()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("plan.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ADDRESS=0x200\nFORMAT=u32be\nFIRST=7\nSTEP=3\nLAST=70\n");
    file.close();
    SerialPlan plan;
    QString why;
    QVERIFY2(readSerialPlanFile(file.fileName(), &plan, &why), qPrintable(why));
    QCOMPARE(plan.step, 3);
    QCOMPARE(plan.sequence().name, QStringLiteral("7.."));  // known by FIRST: LAST and STEP may change
    QVERIFY(!plan.sequence().named);
    QVERIFY(!readSerialPlanFile(dir.filePath("missing.ini"), &plan, &why));
}

QTEST_GUILESS_MAIN(SerialPlanTest)
#include "test_serial_plan.moc"
