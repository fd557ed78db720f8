// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli over a serial port to the simulated chip's ROM bootloader: a whole job, its
// JSON result, detection alone, and a failure from each stage group the chip can cause.
#include <QJsonDocument>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/cli_sim_run.h"
#include "parts/read_protection.h"

using namespace cli_images;

class CliSerialTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void programsLpc2148();
    void fastBaudReachesTheLoader();
    void eraseUsedKeepsTheRest();
    void detectOnlyLeavesFlashAlone();
    void failuresFromTheChip_data();
    void failuresFromTheChip();
    void lostBlockInJson();
    void wiredBenches_data();
    void wiredBenches();
    void protectionInJsonAndLog_data();
    void protectionInJsonAndLog();
    void jobLogOfASuccessAndAFailure();

private:
    QTemporaryDir dir;
    QByteArray armImage;
    QString armHex;
};

void CliSerialTest::initTestCase()
{
    QVERIFY(dir.isValid());
    // Three fast-download blocks, the last one short.
    armImage = arm7Image(10000, 2148);
    armHex = dir.filePath("arm.hex");
    QVERIFY(writeFile(armHex, hexText(0, armImage)));
}

void CliSerialTest::programsLpc2148()
{
    const SimRun sim = runAgainstSim(
        [](SimChip &chip) { return chip.startSerial("lpc2148"); },
        [this](const SimChip &chip) { return QStringList{"--json", "-p", chip.portPath(), armHex}; },
        dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    const CliRun &run = sim.run;
    const QJsonObject &report = sim.report;
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());

    const QByteArray flash = SimChip::flashDump(report, "flash");
    QVERIFY2(flash.size() > armImage.size(), "no flash dump in the report");
    QCOMPARE(flash.left(armImage.size()), withLpc2xxxVectorChecksum(armImage));
    // The rest of the last block is erased flash, not the firmware that was there before.
    QCOMPARE(flash.mid(armImage.size(), 12288 - armImage.size()),
             QByteArray(12288 - armImage.size(), char(0xFF)));
    QVERIFY(report.value("errors").toArray().isEmpty());

    const QJsonObject json = run.json();
    QCOMPARE(json.value("result").toString(), QStringLiteral("ok"));
    QCOMPARE(json.value("code").toInt(-1), 0);
    QCOMPARE(json.value("chip").toString(), QStringLiteral("LPC2148, 512 kiB ROM / 40 kiB SRAM"));
    QCOMPARE(json.value("bootVersion").toString(), QStringLiteral("V2.12"));
    QCOMPARE(json.value("bytes").toInt(), armImage.size());
    // The last stage says the flash was read back, and the object says what ran.
    QCOMPARE(json.value("stage").toString(), QStringLiteral("程序下载...成功，已校验"));
    QCOMPARE(json.value("verified").toBool(false), true);
    QCOMPARE(json.value("partId").toString(), QStringLiteral("0x0402ff25"));
    QCOMPARE(json.value("speed").toInt(), 115200);
    QVERIFY(json.contains("compressedBlocks") && json.contains("uid"));
    // Stage messages and progress went to stderr, stdout has the object alone.
    QCOMPARE(run.out.count('\n'), 1);
    QVERIFY2(run.errText().contains("progress 100 %"), run.describe());
}

// --fast-baud goes to the job: the loader is asked for that speed, and the blocks follow at it.
void CliSerialTest::fastBaudReachesTheLoader()
{
    const SimRun sim = runAgainstSim(
        [](SimChip &chip) { return chip.startSerial("lpc2148"); },
        [this](const SimChip &chip) {
            return QStringList{"--fast-baud", "460800", "-p", chip.portPath(), armHex};
        },
        dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    QVERIFY2(sim.run.finished && sim.run.exitCode == 0, sim.run.describe());
    const QStringList commands = SimChip::commands(sim.report);
    const int asked = commands.indexOf("fast speed 460800");
    QVERIFY2(asked >= 0, qPrintable(commands.join(" | ")));
    QCOMPARE(commands.value(asked + 1), QStringLiteral("fast speed confirm"));
    QCOMPARE(SimChip::flashDump(sim.report, "flash").left(armImage.size()),
             withLpc2xxxVectorChecksum(armImage));
}

// --erase used: the 10000-byte image at the flash start takes sectors 0 to 2 (4 KiB each);
// the old firmware above them stays, and the vector checksum is written all the same.
void CliSerialTest::eraseUsedKeepsTheRest()
{
    SimChip fresh;
    QVERIFY2(fresh.startSerial("lpc2148"), qPrintable(fresh.error()));
    const QByteArray before = SimChip::flashDump(fresh.stop(), "flash");
    const SimRun sim = runAgainstSim(
        [](SimChip &chip) { return chip.startSerial("lpc2148"); },
        [this](const SimChip &chip) { return QStringList{"--erase", "used", "-p", chip.portPath(), armHex}; },
        dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    QVERIFY2(sim.run.finished && sim.run.exitCode == 0, sim.run.describe());
    const QStringList commands = SimChip::commands(sim.report);
    QVERIFY2(commands.contains("E 0 2"), qPrintable(commands.join(" | ")));
    const QByteArray flash = SimChip::flashDump(sim.report, "flash");
    QCOMPARE(flash.left(armImage.size()), withLpc2xxxVectorChecksum(armImage));
    QCOMPARE(flash.mid(armImage.size(), 12288 - armImage.size()).count(char(0xFF)), 12288 - armImage.size());
    QCOMPARE(flash.mid(12288), before.mid(12288));
}

void CliSerialTest::detectOnlyLeavesFlashAlone()
{
    const SimRun sim = runAgainstSim(
        [](SimChip &chip) { return chip.startSerial("lpc2148"); },
        [](const SimChip &chip) { return QStringList{"--detect", "-p", chip.portPath()}; }, dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    const CliRun &run = sim.run;
    const QJsonObject &report = sim.report;
    QVERIFY2(run.finished && run.exitCode == 0, run.describe());
    QVERIFY2(run.outText().contains("chip: LPC2148, 512 kiB ROM / 40 kiB SRAM"), run.describe());
    QVERIFY2(run.outText().contains("boot version: V2.12"), run.describe());
    QVERIFY2(run.lastLine().startsWith("result: ok | chip: LPC2148"), run.describe());
    // Handshake and identification only (the Compare asks whether the chip is read-protected):
    // no unlock, prepare, erase, write or go.
    QCOMPARE(SimChip::commands(report), QStringList({"Synchronized", "12000", "K", "J", "M 0 0 4"}));
}

void CliSerialTest::failuresFromTheChip_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("failedStage");
    QTest::newRow("crystal refused") << "lpc2148" << QStringList{"--fault", "crystal-refused"}
                                     << 0x2002 << "检测芯片...错误";
    QTest::newRow("LPC2460 has no flash") << "lpc2148" << QStringList{"--part-id", "1600FF30"} << 0x4000
                                          << "检测程序...错误";
    QTest::newRow("part not in the catalogue") << "unknown" << QStringList{} << 0x5003 << "检测程序...错误";
    QTest::newRow("chip never tested") << "lpc2148" << QStringList{"--test-mark", "00000000"}
                                       << 0x6000 << "程序下载...错误";
    QTest::newRow("erase refused") << "lpc2148" << QStringList{"--fault", "refuse=E:9"}
                                   << 0x7003 << "擦除芯片...错误";
    QTest::newRow("block acknowledged, not kept") << "lpc2148" << QStringList{"--fault", "flash-lost=2"}
                                                  << 0x8000 << "校验...错误";
}

void CliSerialTest::failuresFromTheChip()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArgs);
    QFETCH(int, code);
    QFETCH(QString, failedStage);
    const SimRun sim = runAgainstSim(
        [&](SimChip &chip) { return chip.startSerial(model, simArgs); },
        [this](const SimChip &chip) { return QStringList{"-p", chip.portPath(), armHex}; }, dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    const CliRun &run = sim.run;
    const QJsonObject &report = sim.report;
    QVERIFY2(run.finished, run.describe());
    QCOMPARE(run.exitCode, 1);
    const QByteArray hex = "0x" + QByteArray::number(code, 16);
    QVERIFY2(run.err.contains("error " + hex + ": "), run.describe());
    QVERIFY2(run.lastLine().startsWith("result: failed " + hex + " "), run.describe());
    QVERIFY2(run.outText().split('\n').contains(failedStage), run.describe());
    if (failedStage.startsWith("检测")) {
        // Failures found before the erase leave the chip's firmware as it was.
        for (const QString &command : SimChip::commands(report))
            QVERIFY2(!command.startsWith("E ") && !command.startsWith("P "), qPrintable(command));
    }
}

// The image's code read protection level in the JSON result and the job log's last column; the
// hint says which option allows what the job refused.
void CliSerialTest::protectionInJsonAndLog_data()
{
    QTest::addColumn<uint32_t>("imageWord");  // at 0x1FC; 0: none
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("cliArgs");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("crp");
    QTest::addColumn<bool>("chipProtected");
    QTest::addColumn<QString>("hint");
    QTest::newRow("CRP1 image written") << CRP1_WORD << QStringList{} << QStringList{} << 0 << "CRP1" << false << "";
    QTest::newRow("CRP3 image refused")
        << CRP3_WORD << QStringList{} << QStringList{} << 0x5006 << "CRP3" << false << "--allow-lock";
    QTest::newRow("CRP3 image allowed")
        << CRP3_WORD << QStringList{} << QStringList{"--allow-lock"} << 0 << "CRP3" << false << "";
    QTest::newRow("protected chip left alone")
        << 0u << QStringList{"--crp", "crp2"} << QStringList{} << 0x2006 << "" << true << "--unlock-erase";
    QTest::newRow("protected chip erased and programmed")
        << 0u << QStringList{"--crp", "crp1", "--reset-on-open"} << QStringList{"--unlock-erase"} << 0 << "none"
        << false << "";
}

void CliSerialTest::protectionInJsonAndLog()
{
    QFETCH(uint32_t, imageWord);
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, cliArgs);
    QFETCH(int, code);
    QFETCH(QString, crp);
    QFETCH(bool, chipProtected);
    QFETCH(QString, hint);
    QByteArray image = armImage;
    if (imageWord)
        newboot::putWordAt(image, 0x1FC, imageWord);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString hexPath = dir.filePath(name + ".hex");
    const QString logPath = dir.filePath(name + ".csv");
    QVERIFY(writeFile(hexPath, hexText(0, image)));
    const SimRun sim = runAgainstSim(
        [&](SimChip &chip) { return chip.startSerial("lpc2148", simArgs); },
        [&](const SimChip &chip) {
            return cliArgs + QStringList{"--json", "--log", logPath, "-p", chip.portPath(), hexPath};
        },
        dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    QVERIFY2(sim.run.finished, sim.run.describe());
    const QJsonObject json = sim.run.json();
    QCOMPARE(json.value("code").toInt(-1), code);
    QCOMPARE(json.value("crp").toString(), crp);
    QCOMPARE(json.value("chipProtected").toBool(), chipProtected);
    QVERIFY2(json.value("hint").toString().contains(hint), sim.run.describe());
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() >= 3);
    QVERIFY(lines.first().trimmed().endsWith(",count,crp,serial,serial_text"));
    const QList<QByteArray> fields = lines.at(1).trimmed().split(',');  // crp, serial, serial_text
    QCOMPARE(fields.at(fields.size() - 3), crp.toUtf8());
}

namespace {

// The fields of one CSV line (RFC 4180 quoting, no line ends inside fields).
QStringList csvFields(const QString &line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"')
            fields.last() += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields << QString();
        else
            fields.last() += c;
    }
    return fields;
}

}  // namespace

// Two runs append to one --log file: the header once, then one line per job with its link,
// chip, result code and text and the count of chips the run programmed.
void CliSerialTest::jobLogOfASuccessAndAFailure()
{
    const QString logPath = dir.filePath("jobs.csv");
    QFile::remove(logPath);
    QString port[2];
    for (int i = 0; i < 2; ++i) {
        const QStringList simArgs = i == 0 ? QStringList() : QStringList{"--fault", "refuse=E:9"};
        const SimRun sim = runAgainstSim(
            [&](SimChip &chip) { return chip.startSerial("lpc2148", simArgs); },
            [&](const SimChip &chip) { return QStringList{"--log", logPath, "-p", chip.portPath(), armHex}; },
            dir.path());
        QVERIFY2(sim.started, qPrintable(sim.why));
        QVERIFY2(sim.run.finished && sim.run.exitCode == i, sim.run.describe());
        port[i] = sim.chip->portPath();
    }

    QFile file(logPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    QCOMPARE(lines.takeLast(), QString());  // the last line ends too
    QCOMPARE(lines.size(), 3);
    const QStringList header = csvFields(lines[0]);
    QCOMPARE(header.first(), QStringLiteral("time"));
    QCOMPARE(header.size(), 16);

    const QString chip = QStringLiteral("LPC2148, 512 kiB ROM / 40 kiB SRAM");
    const QString results[2][3] = {{"0x0000", QString::fromUtf8("程序下载...成功，已校验"), "1"},
                                   {"0x7003", QString::fromUtf8("NXPISP-设备擦除错误"), "0"}};
    for (int i = 0; i < 2; ++i) {
        const QStringList fields = csvFields(lines[i + 1]);
        QCOMPARE(fields.size(), header.size());
        auto field = [&](const char *name) { return fields.value(header.indexOf(QString::fromLatin1(name))); };
        QCOMPARE(field("hex_file"), armHex);
        QCOMPARE(field("hex_size"), QString::number(QFileInfo(armHex).size()));
        QCOMPARE(field("link"), port[i]);
        QCOMPARE(field("chip"), chip);
        QCOMPARE(field("part_id"), QStringLiteral("0x0402ff25"));
        QCOMPARE(field("boot_version"), QStringLiteral("V2.12"));
        QCOMPARE(field("result_code"), results[i][0]);
        QCOMPARE(field("result_text"), results[i][1]);
        QCOMPARE(field("count"), results[i][2]);
        QCOMPARE(field("crp"), QStringLiteral("none"));  // the image carries no protection word
    }
}

QTEST_GUILESS_MAIN(CliSerialTest)
#include "test_cli_serial.moc"

// The read-back's first differing address reaches scripts: the copy at 0x1000 lost (the third:
// the loader writes the frame at 0x2000, then the one at 0 in two copies).
void CliSerialTest::lostBlockInJson()
{
    const SimRun sim = runAgainstSim(
        [](SimChip &chip) { return chip.startSerial("lpc2148", {"--fault", "flash-lost=3"}); },
        [this](const SimChip &chip) { return QStringList{"--json", "-p", chip.portPath(), armHex}; }, dir.path());
    QVERIFY2(sim.started, qPrintable(sim.why));
    QVERIFY2(sim.run.finished && sim.run.exitCode == 1, sim.run.describe());
    const QJsonObject json = sim.run.json();
    QCOMPARE(json.value("code").toInt(), 0x8000);
    QCOMPARE(json.value("firstDifference").toString(), QStringLiteral("0x00001000"));
}

// A bench wired otherwise than the fixed sequence: the simulated chip enters ISP only when the
// host's trace (its stderr, which the simulator reads as it grows) shows the lines driven as
// that board needs. Manual mode touches no line: the chip, reset by the "operator" before the
// job, answers the probes.
void CliSerialTest::wiredBenches_data()
{
    QTest::addColumn<QStringList>("board");  // lpcsim's wiring options
    QTest::addColumn<QStringList>("host");   // corvane-cli's
    QTest::newRow("swapped") << QStringList{"--reset-line", "RTS", "--isp-line", "DTR"}
                             << QStringList{"--reset-line", "RTS", "--isp-line", "DTR"};
    QTest::newRow("both inverted") << QStringList{"--reset-invert", "--isp-invert"}
                                   << QStringList{"--reset-invert", "1", "--isp-invert", "1"};
    QTest::newRow("long pulse") << QStringList{"--reset-min-ms", "200"}
                                << QStringList{"--reset-pulse-ms", "250"};
    QTest::newRow("manual") << QStringList{} << QStringList{"--reset-mode", "manual"};
}

void CliSerialTest::wiredBenches()
{
    QFETCH(QStringList, board);
    QFETCH(QStringList, host);
    const QString tracePath = dir.filePath(QStringLiteral("trace-%1.txt").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(writeFile(tracePath, QByteArray()));
    SimChip chip;
    QStringList simArgs = board;
    if (!board.isEmpty())
        simArgs << "--host-trace" << tracePath;
    QVERIFY2(chip.startSerial("lpc2148", simArgs), qPrintable(chip.error()));
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    cli.setStandardErrorFile(tracePath, QIODevice::Append);
    cli.start(QStringLiteral(CORVANE_CLI_PATH), QStringList{"--trace", "--json", "-p", chip.portPath()} + host + QStringList{armHex});
    QVERIFY(cli.waitForFinished(60000));
    const QJsonObject report = chip.stop();
    QFile traceFile(tracePath);
    QVERIFY(traceFile.open(QIODevice::ReadOnly));
    const QByteArray trace = traceFile.readAll();
    QVERIFY2(cli.exitCode() == 0, trace.right(2000).constData());
    QCOMPARE(QJsonDocument::fromJson(cli.readAllStandardOutput().trimmed()).object().value("result").toString(),
             QStringLiteral("ok"));
    QCOMPARE(SimChip::flashDump(report, "flash").left(armImage.size()), withLpc2xxxVectorChecksum(armImage));
    if (board.isEmpty()) {
        QVERIFY(!trace.contains("| DTR") && !trace.contains("| RTS"));
        QVERIFY(trace.contains("ISP"));  // the request to the operator
    } else {
        QCOMPARE(report.value("resets").toInt(), 1);  // the host's reset brought it into ISP
    }
}
