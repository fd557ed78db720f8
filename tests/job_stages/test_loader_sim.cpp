// SPDX-License-Identifier: GPL-2.0-or-later
// The RAM loader download against the simulated chip: the ROM raised to its fastest speed
// first (and brought back by a restart when the line does not carry it), write and go commands
// from the loader's own size and addresses, UU lines with a checksum every 20 lines, RESEND
// answered by sending the block again, and the error codes when a block keeps failing or the
// chip refuses.
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

#include "job/loader_choice.h"
#include "loaders/loader_images.h"
#include "tests/job_stages/stage_fixture.h"

using namespace stagetest;

namespace {

QStringList commandsAfterDetection(const QJsonObject &report)
{
    // Detection ends with J (then N where the family has it), then the read protection probe
    // where the part is known.
    const QStringList all = SimChip::commands(report);
    int last = qMax(all.lastIndexOf("J"), all.lastIndexOf("N"));
    if (last + 1 < all.size() && all[last + 1].startsWith("M "))
        ++last;
    return all.mid(last + 1);
}

int paddedSize(const LoaderImage &loader)
{
    return (loader.size + 179) / 180 * 180;
}

int checksumLinesSent(const WireLog &wire)
{
    static const QRegularExpression decimalLine(QStringLiteral("^[0-9]+\r\n$"));
    int n = 0;
    for (const QByteArray &item : wire.sent)
        n += decimalLine.match(QString::fromLatin1(item)).hasMatch();
    return n;
}

}  // namespace

class LoaderSim : public QObject {
    Q_OBJECT
private slots:
    void download_data();
    void download();
    void romSpeedFallsBack();
    void familyWithoutLoader();
};

void LoaderSim::download_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("extraLines");      // lines sent beyond one pass over the loader
    QTest::addColumn<int>("extraChecksums");  // checksum lines beyond one per block
    QTest::addColumn<bool>("started");        // the go command was sent
    QTest::addColumn<QString>("speed");       // the ROM's "B" before the write; empty: none
    QTest::addColumn<bool>("taken");          // and whether the ROM took it

    const int armLines = paddedSize(armLoader) / 45;
    const int armLastBlock = armLines % 20 ? armLines % 20 : 20;
    // 12 MHz: the LPC21xx ROM's UART divides the crystal down to 57600 baud, not further.
    const QString arm = "B 57600 1";
    QTest::newRow("ARM loader") << "lpc2148" << "" << 0 << 0 << 0 << true << arm << true;
    QTest::newRow("LPC43xx loader") << "lpc4357" << "" << 0 << 0 << 0 << true << "B 115200 1" << true;
    QTest::newRow("LPC17xx loader") << "lpc1768" << "" << 0 << 0 << 0 << true << "B 230400 1" << true;
    QTest::newRow("LPC11xx loader") << "lpc1114" << "" << 0 << 0 << 0 << true << "B 115200 1" << true;
    QTest::newRow("RESEND once, then OK") << "lpc2148" << "resend=1:1" << 0 << 20 << 1 << true << arm << true;
    QTest::newRow("B refused: the sync speed stays") << "lpc2148" << "refuse=B:17" << 0 << 0 << 0 << true << arm << false;
    QTest::newRow("first block refused three times")
        << "lpc2148" << "resend=3:1" << 0x4001 << 20 * 3 - (armLines - 20) << 3 - (armLines + 19) / 20 << false
        << arm << true;
    // A last block of 20 lines is checked inside the loop, with the code of the full blocks.
    QTest::newRow("last block refused three times")
        << "lpc2148" << "resend=3:last" << (armLines % 20 ? 0x4002 : 0x4001) << armLastBlock * 3 << 2
        << false << arm << true;
    QTest::newRow("write refused") << "lpc2148" << "refuse=W:14" << 0x7001 << -armLines << -(armLines + 19) / 20
                                   << false << arm << true;
}

void LoaderSim::download()
{
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(int, extraLines);
    QFETCH(int, extraChecksums);
    QFETCH(bool, started);
    QFETCH(QString, speed);
    QFETCH(bool, taken);

    SimRig rig;
    QVERIFY(rig.start(model, fault.isEmpty() ? QStringList() : QStringList{"--fault", fault}));
    const LoaderImage *chosen = loaderForPart(rig.job.partIndex);
    QVERIFY(chosen);
    const LoaderImage &loader = *chosen;
    const int lines = paddedSize(loader) / 45;
    QCOMPARE(rig.job.downloadLoader(), code);
    const QJsonObject report = rig.finish();

    QCOMPARE(rig.wire.countPrefix("M", 63), lines + extraLines);
    QCOMPARE(checksumLinesSent(rig.wire), (lines + 19) / 20 + extraChecksums);
    QStringList commands = commandsAfterDetection(report);
    // The speed change, confirmed by an unlock at the new speed.
    QVERIFY2(commands.size() >= 2, qPrintable(commands.join('|')));
    QCOMPARE(commands[0], speed);
    if (taken)
        QCOMPARE(commands[1], QStringLiteral("U 23130"));
    commands = commands.mid(taken ? 2 : 1);
    QCOMPARE(rig.job.romBaudInUse, taken ? speed.section(' ', 1, 1).toInt() : 0);
    QVERIFY2(commands.size() >= 2, qPrintable(commands.join('|')));
    QCOMPARE(commands[0], QStringLiteral("U 23130"));
    QCOMPARE(commands[1], QStringLiteral("W %1 %2").arg(loader.writeAddress).arg(paddedSize(loader)));
    const QString go = QStringLiteral("G %1 %2").arg(loader.goAddress).arg(loader.thumb ? 'T' : 'A');
    QCOMPARE(commands.contains(go), started);
    if (code == 0)
        QCOMPARE(report.value("errors").toArray(), QJsonArray());
}

// An adapter that cannot carry 230400 baud: the ROM took the speed, the unlock that confirms
// it is garbled, so the chip is restarted (the board resets it when the port opens), detected
// again at 38400 and asked for 115200, which works; the loader goes in at that speed.
void LoaderSim::romSpeedFallsBack()
{
    SimRig rig;
    QVERIFY(rig.start("lpc1768", {"--fault", "line-max=115200", "--reset-on-open"}));
    QCOMPARE(rig.job.downloadLoader(), 0);
    QCOMPARE(rig.job.romBaudInUse, 115200);
    const QJsonObject report = rig.finish();
    const QStringList commands = SimChip::commands(report);
    const int high = commands.indexOf("B 230400 1");
    const int low = commands.indexOf("B 115200 1");
    QVERIFY2(high >= 0 && low > high, qPrintable(commands.join('|')));
    QVERIFY2(commands.mid(high, low - high).contains("Synchronized"), qPrintable(commands.join('|')));
    QVERIFY(commands.mid(low).contains(QStringLiteral("G %1 T").arg(lpc17Loader.goAddress)));
    QCOMPARE(report.value("resets").toInt(), 2);  // the job's first open, and the restart
}

// Parts without a loader are refused before a single byte goes to the chip.
void LoaderSim::familyWithoutLoader()
{
    SimRig rig;
    QVERIFY(rig.start("lpc2103"));  // 8 KiB of RAM
    QCOMPARE(rig.job.downloadLoader(), 0x4000);
    QVERIFY(rig.wire.sent.isEmpty());
    rig.finish();
}

QTEST_GUILESS_MAIN(LoaderSim)
#include "test_loader_sim.moc"
