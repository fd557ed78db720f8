// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli's jobs that change nothing in the flash, against the simulated chip: a read after
// a write on each read path (our RAM loader's FAST_READ, the ROM's R in UU lines, the LPC8xx
// ROM's binary R), a range, refusals; verification alone both ways with no erase or write;
// the blank check on a blank and a written chip. Images go in as ELF and raw binary files.
// An Intel HEX file read out is judged by python3-intelhex, a reader independent of ours.
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "tests/cli/cli_images.h"
#include "tests/cli/cli_process.h"
#include "tests/support/elf_file.h"
#include "tests/support/sim_chip.h"

using namespace cli_images;

namespace {

// Runs each argument list in turn against one simulated chip, which re-enters its bootloader
// whenever the tool opens the port; the report once the last has ended.
struct Session {
    QList<CliRun> runs;
    QJsonObject report;
    QStringList commandsOfLast;  // the report's commands from the last run's synchronisation on
};

Session runSession(const QString &model, const QStringList &simArgs, const QList<QStringList> &argLists,
                   const QString &workDir, SimChip &chip)
{
    Session session;
    if (!chip.startSerial(model, QStringList{"--reset-on-open"} + simArgs))
        return session;
    // The images are random bytes, not programs: whether they could start is not in question here.
    for (const QStringList &args : argLists)
        session.runs << runCli(QStringList{"-p", chip.portPath(), "--no-vector-check"} + args, workDir, 120000);
    session.report = chip.stop();
    const QStringList commands = SimChip::commands(session.report);
    session.commandsOfLast = commands.mid(qMax(0, int(commands.lastIndexOf("Synchronized"))));
    return session;
}

// The bytes python3-intelhex makes of a HEX file over [start, start + size), gaps 0xFF;
// empty when no Python with intelhex is found (Debian's /usr/bin/python3 has it once
// python3-intelhex is installed).
QByteArray intelHexBytes(const QString &path, uint32_t start, int size)
{
    const QString script = QStringLiteral(
        "import sys\nfrom intelhex import IntelHex\n"
        "sys.stdout.buffer.write(IntelHex(sys.argv[1]).tobinstr(start=int(sys.argv[2]), size=int(sys.argv[3])))\n");
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess process;
        process.start(python, {"-c", script, path, QString::number(start), QString::number(size)});
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return process.readAllStandardOutput();
    }
    return {};
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool anyWrite(const QStringList &commands)
{
    for (const QString &c : commands) {
        if (c.startsWith("E ") || c.startsWith("W ") || c.startsWith("C ") || c.startsWith("fast "))
            return true;
    }
    return false;
}

}  // namespace

class CliReadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void readBackAfterWrite_data();
    void readBackAfterWrite();
    void refused_data();
    void refused();
    void verifyOnly_data();
    void verifyOnly();
    void blankCheck();

private:
    QTemporaryDir dir;
};

void CliReadTest::readBackAfterWrite_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("imageFile");   // written first
    QTest::addColumn<QByteArray>("imageFileBytes");
    QTest::addColumn<QStringList>("writeArgs");
    QTest::addColumn<QStringList>("readArgs");  // besides --read FILE
    QTest::addColumn<QString>("readFile");
    QTest::addColumn<uint>("readStart");        // what the file must hold: flash from here
    QTest::addColumn<int>("readSize");
    QTest::addColumn<QString>("pathCommand");   // a command of the path the read takes

    const QByteArray random = randomBytes(10000, 34);
    QTest::newRow("RAM loader, whole flash into HEX")
        << "lpc2148" << "app.bin" << random << QStringList{"--address", "0"} << QStringList{} << "all.hex" << 0u
        << 500 * 1024 << "fast read offset=0 length=8192";
    QTest::newRow("ROM R in UU lines, past the boot window")
        << "lpc1114" << "app.bin" << random << QStringList{"--address", "0"} << QStringList{} << "all.hex"
        << 0x200u << 32 * 1024 - 0x200 << "R 4608 4096";
    // The LPC8xx ROM shows its flash from address 0 (no boot window).
    QTest::newRow("LPC8xx ROM R in binary, raw file")
        << "lpc812" << "app.bin" << random << QStringList{"--address", "0"} << QStringList{} << "all.bin" << 0u
        << 16 * 1024 << "R 0 4096";
    // Initialised data linked to run in RAM, loaded behind the code at 0x3000; the range is
    // read through the loader.
    const QByteArray code = randomBytes(0x2100, 7);
    const QByteArray data = randomBytes(0x80, 8);
    const QByteArray elf = elf_file::build({{elf_file::PT_LOAD_TYPE, 0x2000, 0x2000, code, uint32_t(code.size())},
                                            {elf_file::PT_LOAD_TYPE, 0x10000000, 0x4100, data, 0x200}});
    QTest::newRow("ELF with data loaded apart from its run address, a range")
        << "lpc1768" << "app.elf" << elf << QStringList{} << QStringList{"--range", "0x4000:0x200"} << "part.hex"
        << 0x4000u << 0x200 << "fast read offset=16384 length=512";
    QTest::newRow("binary at an address, a range through R")
        << "lpc1114" << "app.bin" << random.left(1000) << QStringList{"--address", "0x3000"}
        << QStringList{"--range", "0x3000:1000"} << "part.bin" << 0x3000u << 1000 << "R 12288 1000";
}

void CliReadTest::readBackAfterWrite()
{
    QFETCH(QString, model);
    QFETCH(QString, imageFile);
    QFETCH(QByteArray, imageFileBytes);
    QFETCH(QStringList, writeArgs);
    QFETCH(QStringList, readArgs);
    QFETCH(QString, readFile);
    QFETCH(uint, readStart);
    QFETCH(int, readSize);
    QFETCH(QString, pathCommand);
    const QString image = dir.filePath(imageFile);
    const QString out = dir.filePath(readFile);
    QFile::remove(out);
    QVERIFY(writeFile(image, imageFileBytes));
    SimChip chip;
    const Session s = runSession(model, {}, {writeArgs + QStringList{image}, readArgs + QStringList{"--read", out}},
                                 dir.path(), chip);
    QVERIFY2(s.runs.size() == 2, qPrintable(chip.error()));
    QVERIFY2(s.runs[0].exitCode == 0, s.runs[0].describe());
    QVERIFY2(s.runs[1].exitCode == 0, s.runs[1].describe());
    QVERIFY2(s.commandsOfLast.contains(pathCommand), qPrintable(s.commandsOfLast.join(" | ")));
    QVERIFY2(!anyWrite(s.commandsOfLast) || pathCommand.startsWith("fast"), "the read wrote");

    const QByteArray flash = SimChip::flashDump(s.report, "flash");
    QVERIFY(flash.size() >= int(readStart) + readSize);
    const QByteArray expected = flash.mid(int(readStart), readSize);
    const QByteArray got = readFile.endsWith(".hex") ? intelHexBytes(out, readStart, readSize) : ::readFile(out);
    QVERIFY2(!got.isEmpty(), "no file, or no python3 with intelhex (python3-intelhex) to read it");
    QCOMPARE(got.size(), expected.size());
    QVERIFY(got == expected);
    // And the flash holds what was written: the ELF's data at its load address.
    if (imageFile.endsWith(".elf"))
        QCOMPARE(got.mid(0x100, 0x80), randomBytes(0x80, 8));
}

void CliReadTest::refused_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    const QString out = dir.filePath("refused.hex");
    QTest::newRow("protected chip: read") << "lpc1768" << QStringList{"--crp", "crp2"} << QStringList{"--read", out}
                                          << 0x2006;
    QTest::newRow("protected chip: blank check") << "lpc2148" << QStringList{"--crp", "crp1"}
                                                 << QStringList{"--blank-check"} << 0x2006;
    QTest::newRow("protected chip: verify")
        << "lpc1768" << QStringList{"--crp", "crp1"} << QStringList{"--verify-only", dir.filePath("small.bin"), "--address", "0"}
        << 0x2006;
    QTest::newRow("new boot: nothing to read with") << "newboot" << QStringList{}
                                                    << QStringList{"--devices", dir.filePath("devices.json"), "--read", out}
                                                    << 0x500B;
    QTest::newRow("range beyond the flash") << "lpc1768" << QStringList{}
                                            << QStringList{"--read", out, "--range", "0x7FF00:0x200"} << 0x500A;
}

void CliReadTest::refused()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArgs);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QVERIFY(writeFile(dir.filePath("small.bin"), randomBytes(64, 1)));
    QVERIFY(writeFile(dir.filePath("devices.json"), deviceDatabase(0x4000A000, "Brenquil-Demo")));
    QFile::remove(dir.filePath("refused.hex"));
    SimChip chip;
    const Session s = runSession(model, simArgs, {args}, dir.path(), chip);
    QVERIFY2(s.runs.size() == 1, qPrintable(chip.error()));
    QCOMPARE(s.runs[0].exitCode, 1);
    QVERIFY2(s.runs[0].err.contains("error 0x" + QByteArray::number(code, 16) + ": "), s.runs[0].describe());
    QVERIFY(!QFile::exists(dir.filePath("refused.hex")));
    for (const QString &c : s.commandsOfLast)
        QVERIFY2(!c.startsWith("R ") && !c.startsWith("I ") && !c.startsWith("S ") && !c.startsWith("E "), qPrintable(c));
}

void CliReadTest::verifyOnly_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("changedAt");  // -1: the image as written
    QTest::newRow("LPC2148 holds the image (R)") << "lpc2148" << -1;
    QTest::newRow("LPC2148 differs (R)") << "lpc2148" << 0x1234;
    QTest::newRow("LPC1768 holds the image (R, no loader)") << "lpc1768" << -1;
    QTest::newRow("LPC812 holds the image (S)") << "lpc812" << -1;
    // S counts whole words: the difference is found to its word.
    QTest::newRow("LPC812 differs (S)") << "lpc812" << 0x2000;
}

// The written image, then verification alone of it (or of a copy with one byte changed): no
// erase, write, copy or loader after the second synchronisation.
void CliReadTest::verifyOnly()
{
    QFETCH(QString, model);
    QFETCH(int, changedAt);
    const QByteArray image = randomBytes(10000, 99);
    QByteArray other = image;
    if (changedAt >= 0)
        other[changedAt] = char(~other[changedAt]);
    const QString written = dir.filePath("written.bin");
    const QString checked = dir.filePath("checked.bin");
    QVERIFY(writeFile(written, image) && writeFile(checked, other));
    SimChip chip;
    const Session s = runSession(model, {},
                                 {{"--address", "0", written}, {"--json", "--verify-only", "--address", "0", checked}},
                                 dir.path(), chip);
    QVERIFY2(s.runs.size() == 2, qPrintable(chip.error()));
    QVERIFY2(s.runs[0].exitCode == 0, s.runs[0].describe());
    QVERIFY2(!anyWrite(s.commandsOfLast), qPrintable(s.commandsOfLast.join(" | ")));
    const QJsonObject json = s.runs[1].json();
    QCOMPARE(json.value("mode").toString(), QStringLiteral("verify"));
    if (changedAt < 0) {
        QVERIFY2(s.runs[1].exitCode == 0, s.runs[1].describe());
        QCOMPARE(json.value("result").toString(), QStringLiteral("ok"));
        return;
    }
    QCOMPARE(s.runs[1].exitCode, 1);
    QCOMPARE(json.value("code").toInt(), 0x8000);
    QCOMPARE(json.value("firstDifference").toString(), QStringLiteral("0x%1").arg(changedAt, 8, 16, QLatin1Char('0')));
}

// A blank chip reports every sector blank; after a 10000-byte write the first three 4 KiB
// sectors hold data from their first word.
void CliReadTest::blankCheck()
{
    const QByteArray image = randomBytes(10000, 5);
    const QString file = dir.filePath("blank-test.bin");
    QVERIFY(writeFile(file, image));
    SimChip chip;
    const Session s = runSession("lpc1768", {"--flash", "blank"},
                                 {{"--json", "--blank-check"}, {"--address", "0", file}, {"--json", "--blank-check"}},
                                 dir.path(), chip);
    QVERIFY2(s.runs.size() == 3, qPrintable(chip.error()));
    const QJsonObject blank = s.runs[0].json();
    QVERIFY2(s.runs[0].exitCode == 0, s.runs[0].describe());
    QCOMPARE(blank.value("sectorsChecked").toInt(), 30);
    QCOMPARE(blank.value("sectorsWithData").toArray().size(), 0);

    QVERIFY2(s.runs[2].exitCode == 0, s.runs[2].describe());
    QVERIFY2(!anyWrite(s.commandsOfLast), qPrintable(s.commandsOfLast.join(" | ")));
    const QJsonArray sectors = s.runs[2].json().value("sectorsWithData").toArray();
    QCOMPARE(sectors.size(), 3);
    const QByteArray flash = SimChip::flashDump(s.report, "flash");
    for (int i = 0; i < 3; ++i) {
        const QJsonObject row = sectors[i].toObject();
        QCOMPARE(row.value("sector").toInt(), i);
        QCOMPARE(row.value("firstAddress").toString(), QStringLiteral("0x%1").arg(i * 0x1000, 8, 16, QLatin1Char('0')));
        const uint32_t word = newboot::wordAt(flash, i * 0x1000);
        QCOMPARE(row.value("firstWord").toString(), QStringLiteral("0x%1").arg(word, 8, 16, QLatin1Char('0')));
    }
}

QTEST_GUILESS_MAIN(CliReadTest)
#include "test_cli_read.moc"
