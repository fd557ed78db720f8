// SPDX-License-Identifier: GPL-2.0-or-later
// The erase stage against the simulated chip: the command texts per family and bank, the new
// boot's erase argument and FAST switch, and the error codes when the chip refuses.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include "tests/job_stages/stage_fixture.h"

using namespace stagetest;

namespace {

// The command lines the chip received after detection (whose last command is J, N, K, UID or
// the read protection probe M);
// bytes its fast download protocol saw are left out.
QStringList commandsAfterDetection(const QJsonObject &report)
{
    // The report covers the whole session, so the detection part has to be cut off here.
    const QStringList all = SimChip::commands(report);
    int start = 0;
    // There is no break, so the last match decides: for J, N, U 23130 the result starts at U
    // 23130. With no match start stays 0 and the whole list is kept.
    for (int i = 0; i < all.size(); ++i)
        if (all[i] == "J" || all[i] == "N" || all[i] == "K" || all[i] == "UID" || all[i].startsWith("M "))
            start = i + 1;
    QStringList lines;
    for (const QString &command : all.mid(start))
        if (!command.startsWith("fast "))
            lines << command;
    return lines;
}

bool allErased(const QByteArray &flash)
{
    // An empty dump would satisfy the count comparison with 0 == 0, so it is rejected first.
    return !flash.isEmpty() && flash.count(char(0xFF)) == flash.size();
}

}  // namespace

// Each test slot runs once per row of its _data function, with a simulator of its own, and calls
// eraseChip directly. The rows hold both the chip's setup and the expected result, so a new case
// normally needs only a new row.
class EraseSim : public QObject {
    Q_OBJECT
private slots:
    void romErase_data();
    void romErase();
    void newBootErase_data();
    void newBootErase();
};

void EraseSim::romErase_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("faults");
    // QTest checks the type of each streamed value against its column, hence 0u here and plain 0
    // for code.
    QTest::addColumn<uint>("base");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("erased");     // flash area that must be blank afterwards
    QTest::addColumn<QString>("untouched");  // flash area that must still hold the old firmware

    // Sectors count from 0, so 27 sectors end at 26. P and E must name the same range.
    QTest::newRow("LPC2148, 27 sectors") << "lpc2148" << QStringList() << 0u << 0
                                         << QStringList{"U 23130", "P 0 26", "E 0 26"} << "flash" << "";
    QTest::newRow("LPC2378, 28 sectors") << "lpc2378" << QStringList() << 0u << 0
                                         << QStringList{"U 23130", "P 0 27", "E 0 27"} << "flash" << "";
    // The third number is the bank: base 0x1A000000 gives 0 and 0x1B000000 gives 1. The other bank
    // is checked too, so erasing both would fail the row.
    QTest::newRow("LPC4357 bank A") << "lpc4357" << QStringList() << 0x1A000000u << 0
                                    << QStringList{"U 23130", "P 0 14 0", "E 0 14 0"} << "bankA" << "bankB";
    QTest::newRow("LPC4357 bank B") << "lpc4357" << QStringList() << 0x1B000000u << 0
                                    << QStringList{"U 23130", "P 0 14 1", "E 0 14 1"} << "bankB" << "bankA";
    // Success with no command sent; both area names are empty, so no dump is examined.
    QTest::newRow("LPC2220, no on-chip flash") << "lpc2220" << QStringList() << 0u << 0 << QStringList()
                                               << "" << "";
    // Each refused step has its own code, 0x7000 for U, 0x7002 for P and 0x7003 for E, and the
    // command list must end at the refused one.
    QTest::newRow("unlock refused") << "lpc2148" << QStringList{"refuse=U:16"} << 0u << 0x7000
                                    << QStringList{"U 23130"} << "" << "flash";
    QTest::newRow("prepare refused") << "lpc2148" << QStringList{"refuse=P:9"} << 0u << 0x7002
                                     << QStringList{"U 23130", "P 0 26"} << "" << "flash";
    QTest::newRow("erase refused") << "lpc4357" << QStringList{"refuse=E:9"} << 0x1A000000u << 0x7003
                                   << QStringList{"U 23130", "P 0 14 0", "E 0 14 0"} << "" << "bankA";
}

void EraseSim::romErase()
{
    QFETCH(QString, model);
    QFETCH(QStringList, faults);
    QFETCH(uint, base);
    QFETCH(int, code);
    QFETCH(QStringList, commands);
    QFETCH(QString, erased);
    QFETCH(QString, untouched);

    QStringList args;
    // Every fault needs its own --fault in front of it.
    for (const QString &fault : faults)
        args << "--fault" << fault;
    SimRig rig;
    QVERIFY(rig.start(model, args));
    // Only 1000 bytes, yet the rows expect the full sector range: the ROM erase does not shrink
    // with the image.
    rig.job.image = testImage(1000, 1);
    rig.job.imageBase = base;
    QCOMPARE(rig.job.eraseChip(), code);
    // finish stops the simulator, so nothing can be asked of the chip after this; the checks below
    // work on the report.
    const QJsonObject report = rig.finish();
    QCOMPARE(commandsAfterDetection(report), commands);
    if (!erased.isEmpty())
        QVERIFY(allErased(SimChip::flashDump(report, erased)));
    // This proves only that at least one byte differs from 0xFF, not that the old firmware is
    // intact.
    if (!untouched.isEmpty())
        QVERIFY(!allErased(SimChip::flashDump(report, untouched)));
}

void EraseSim::newBootErase_data()
{
    QTest::addColumn<int>("eraseType");
    QTest::addColumn<QString>("bankHead");
    QTest::addColumn<bool>("fastCmd");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<uint>("base");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<int>("fastSwitches");  // "FAST\r\n" sent

    const uint bankA = 0x1A000000, bankB = 0x1B000000;
    // The expected argument fits pages of 2048 bytes rounded up: 4096 bytes give 2, and one byte
    // more gives 3. The two rows pin that boundary.
    QTest::newRow("pages, 4097 bytes") << 1 << "" << false << QStringList() << 4097 << bankA << 0
                                       << QStringList{"E", "0003"} << 0;
    QTest::newRow("pages, 4096 bytes") << 1 << "" << false << QStringList() << 4096 << bankA << 0
                                       << QStringList{"E", "0002"} << 0;
    // With erase type 0 the argument is a bank number instead of a page count. Bank head 1A
    // matches the top byte of 0x1A000000 and gives 0; the next row's 0x1B000000 gives 1.
    QTest::newRow("bank of the image: A") << 0 << "1A" << false << QStringList{"--erase-type", "0"} << 8000
                                          << bankA << 0 << QStringList{"E", "0000"} << 0;
    QTest::newRow("bank of the image: B") << 0 << "1A" << false << QStringList{"--erase-type", "0"} << 8000
                                          << bankB << 0 << QStringList{"E", "0001"} << 0;
    // The base lies in bank B on purpose: without a bank head it must not influence the argument.
    QTest::newRow("no bank head: bank 0") << 0 << "" << false << QStringList{"--erase-type", "0"} << 8000
                                          << bankB << 0 << QStringList{"E", "0000"} << 0;
    // FAST follows the erase argument, so the switch happens only once the erase has been
    // accepted.
    QTest::newRow("FAST switch accepted") << 1 << "" << true << QStringList{"--require-fast"} << 6000 << bankA
                                          << 0 << QStringList{"E", "0003", "FAST"} << 1;
    // Without --require-fast the boot refuses "FAST": ten attempts of 100 ms, then the error.
    QTest::newRow("FAST never accepted") << 1 << "" << true << QStringList() << 6000 << bankA << 0x7004
                                         << QStringList{"E", "0003"} << 10;
    // fast_cmd is on, but a refused erase must end the stage before any FAST is sent. The code is
    // the same 0x7004 as for a failed switch, so the switch count tells the two apart.
    QTest::newRow("erase refused") << 1 << "" << true << QStringList{"--fault", "refuse=E:7"} << 6000 << bankA
                                   << 0x7004 << QStringList{"E", "0003"} << 0;
    // The stage must fail before it sends anything, so the command list is empty.
    QTest::newRow("unknown erase type") << 2 << "" << false << QStringList() << 6000 << bankA << 0x7004
                                        << QStringList() << 0;
}

void EraseSim::newBootErase()
{
    QFETCH(int, eraseType);
    QFETCH(QString, bankHead);
    QFETCH(bool, fastCmd);
    QFETCH(QStringList, simArgs);
    QFETCH(int, imageSize);
    QFETCH(uint, base);
    QFETCH(int, code);
    QFETCH(QStringList, commands);
    QFETCH(int, fastSwitches);

    // The directory and the database in it are removed at scope end; being declared before rig, it
    // outlives the job that was given the path.
    QTemporaryDir dir;
    const QString database = dir.filePath("corvane.json");
    QVERIFY(writeDeviceDatabase(database, 0x4000A000, eraseType, bankHead,
                                {{"new_boot", true}, {"fast_cmd", fastCmd}}));
    SimRig rig;
    QVERIFY(rig.start("newboot", simArgs, database));
    // Guards the rows' meaning: had detection not recognised the new boot, the checks below would
    // be judging the wrong kind of erase.
    QVERIFY(rig.job.newBoot);
    rig.job.image = testImage(imageSize, 2);
    rig.job.imageBase = base;
    QCOMPARE(rig.job.eraseChip(), code);
    // Counted on the wire because the chip's command list does not show refused attempts: the row
    // with ten of them expects only E and 0003 there.
    QCOMPARE(rig.wire.count("FAST\r\n"), fastSwitches);
    QCOMPARE(commandsAfterDetection(rig.finish()), commands);
}

// Supplies a main without a GUI application, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(EraseSim)
#include "test_erase_sim.moc"
