// SPDX-License-Identifier: GPL-2.0-or-later
// What a production line must never program: a wrong file or a file for another chip is
// refused with its own code, and the simulated chip shows that nothing was erased or written.
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/cli_sim_run.h"

namespace {

// The start of a Cortex-M3 firmware linked for an LPC1769: stack at the top of its 32 KiB
// local SRAM, Thumb reset handler at 0xC1, further vectors pointing at a default handler.
QByteArray cortexM3Image()
{
    QByteArray image = cli_images::randomBytes(1024, 1769);
    newboot::putWordAt(image, 0, 0x10008000);
    newboot::putWordAt(image, 4, 0x000000C1);
    for (int offset = 8; offset < 0x1C; offset += 4)
        newboot::putWordAt(image, offset, 0x000000C3);
    // Clear of the CRP word at 0x2FC: the tool must not take this for a protection request.
    newboot::putWordAt(image, 0x2FC, 0xFFFFFFFF);
    return image;
}

QByteArray withWord(QByteArray image, int offset, uint32_t value)
{
    newboot::putWordAt(image, offset, value);
    return image;
}

}  // namespace

class CliRefusalsTest : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeTheErase_data();
    void refusedBeforeTheErase();

private:
    QTemporaryDir dir;
};

void CliRefusalsTest::refusedBeforeTheErase_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("says");  // part of the message the operator must see

    const QByteArray image = cortexM3Image();
    const QByteArray hex = hexText(0, image);
    const QStringList none;
    QTest::newRow("HEX cut short") << "lpc1768" << hex.left(hex.size() - 13) << none << 1 << "0x1005"
                                   << QString::fromUtf8("缺少结束记录");
    QTest::newRow("two records disagree")
        << "lpc1768" << QByteArray(":0100000011EE\n:0100000022DD\n:00000001FF\n") << none << 1 << "0x1009"
        << QString::fromUtf8("第1行和第2行");
    // An ELF file is taken as one whatever its name; this one is cut short after its first bytes.
    QTest::newRow("ELF file, broken") << "lpc1768" << QByteArray("\x7F" "ELF\x01\x01\x01\x00", 8) + image << none
                                      << 1 << "0x1010" << QString::fromUtf8("ELF");
    QTest::newRow("raw binary") << "lpc1768" << image << none << 1 << "0x1008" << QString::fromUtf8("二进制");
    QTest::newRow("Cortex-M image on an ARM7 part") << "lpc2148" << hex << none << 1 << "0x5007"
                                                    << QString::fromUtf8("0x10008000");
    QTest::newRow("stack above an LPC812's 4 KiB") << "lpc812" << hex << none << 1 << "0x5008"
                                                   << QString::fromUtf8("栈指针0x10008000");
    QTest::newRow("stack above an LPC1114's 8 KiB") << "lpc1114" << hex << none << 1 << "0x5008"
                                                    << QString::fromUtf8("栈指针0x10008000");
    QTest::newRow("reset vector without the Thumb bit")
        << "lpc1768" << hexText(0, withWord(image, 4, 0xC0)) << none << 1 << "0x5009"
        << QString::fromUtf8("复位向量0x000000c0");
    QTest::newRow("reset vector outside the flash")
        << "lpc1768" << hexText(0, withWord(image, 4, 0x00080001)) << none << 1 << "0x5009"
        << QString::fromUtf8("复位向量0x00080001");
    QTest::newRow("ARM7 image on a Cortex-M part")
        << "lpc1768" << hexText(0, withWord(image, 0, 0xEA000006)) << none << 1 << "0x5007"
        << QString::fromUtf8("0xea000006");
    QTest::newRow("not the expected part") << "lpc1768" << hex << QStringList{"--expect-part", "LPC2148,LPC13*"} << 1
                                           << "0x2007" << QString::fromUtf8("预期LPC2148,LPC13*");
    QTest::newRow("expected by part ID, but a wrong stack")
        << "lpc812" << hex << QStringList{"--expect-part", "0x00008122,LPC812*"} << 1 << "0x5008"
        << QString::fromUtf8("栈指针");
    // A plan file belongs to the command line: a key it does not know refuses the run at once.
    QTest::newRow("unknown plan key") << "lpc1768" << hex << QStringList{"--serial-plan", "plan.ini"} << 2
                                      << QString() << QString::fromUtf8("unknown key STEPP");
}

void CliRefusalsTest::refusedBeforeTheErase()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, code);
    QFETCH(QString, says);
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("app.hex"));
    QVERIFY(writeFile(path, file));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plan.ini")),
                      "[Serial]\nADDRESS=0x200\nFORMAT=u32le\nFIRST=1\nLAST=100\nSTEPP=5\n"));

    const SimRun sim = runAgainstSim(
        [&](SimChip &chip) { return chip.startSerial(model); },
        [&](const SimChip &chip) { return args + QStringList{"--json", "-p", chip.portPath(), path}; },
        dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    QVERIFY2(sim.run.finished && sim.run.exitCode == exitCode, sim.run.describe());
    if (!code.isEmpty()) {
        const QJsonObject json = sim.run.json();
        QCOMPARE(json.value("codeHex").toString(), code);
        QVERIFY2(json.value("message").toString().contains(says), sim.run.describe());
    } else {
        QVERIFY2(sim.run.errText().contains(says), sim.run.describe());
    }
    // Nothing was erased, prepared or written: the chip keeps the program it had.
    const QStringList commands = SimChip::commands(sim.report);
    for (const QString &command : commands)
        QVERIFY2(!command.startsWith('E') && !command.startsWith('P') && !command.startsWith('C')
                     && !command.startsWith('W'),
                 qPrintable(commands.join(" | ")));
}

QTEST_GUILESS_MAIN(CliRefusalsTest)
#include "test_cli_refusals.moc"
