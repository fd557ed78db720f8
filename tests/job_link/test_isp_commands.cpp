// SPDX-License-Identifier: GPL-2.0-or-later
// The ROM bootloader's commands on a link held in memory: the line each one sends, and how
// each answer is judged (its code, no answer, a wrong echo, a line cut short) together with the
// data the command reads after its code.
#include <QTest>

#include "job/isp_commands.h"
#include "tests/job_link/memory_rig.h"

// Checks the bootloader commands without a chip: the answer is put in the memory link first, one
// command is run, and the line it wrote and the reply it returned are compared with a table row.
// run() turns the row's command name into a call with fixed arguments, so a row's sent line and
// run()'s arguments must be changed together. Data read after the code comes back as text, which
// lets one column hold part ids, serial numbers, CRCs and blank-check results alike. A second,
// smaller table leaves the link silent and measures on the step clock how long a command waits.
// The metatype declaration lets the status be a column of the first table.
Q_DECLARE_METATYPE(IspStatus)

namespace {

// Runs the command named and returns its reply; *data gets what it read after its code.
IspReply run(const QByteArray &name, IspChannel &channel, QString *data)
{
    // The last field decides whether the bank goes on the line: lpc17 is sent as "P 3 5" with its
    // bank 0 left out, lpc43BankB as "P 0 14 1".
    const IspSectors lpc17 = {3, 5, 0, false};
    const IspSectors lpc43BankB = {0, 14, 1, true};
    if (name == "U")
        return ispUnlock(channel);
    // Numbers travel in decimal, so 0x10000200 has to appear as 268435968 in the rows for this
    // command, for "G" and for "C".
    if (name == "W")
        return ispWriteToRam(channel, 0x10000200, 512);
    if (name == "G")
        return ispGo(channel, 0x10000200, true);
    if (name == "P")
        return ispPrepare(channel, lpc17);
    if (name == "P bank")
        return ispPrepare(channel, lpc43BankB);
    if (name == "E")
        return ispErase(channel, lpc43BankB);
    if (name == "C")
        return ispCopy(channel, 0x1000, 0x10000200, 1024);
    if (name == "M")
        return ispCompare(channel, 0, 0, 4);
    if (name == "B")
        return ispSetBaud(channel, 115200);
    // Switching echo off is still answered with an echo, while switching it on is sent with echo
    // off and gets a bare code. The two directions therefore need separate names and rows.
    if (name == "A 0")
        return ispSetEcho(channel, false);
    if (name == "A 1")
        return ispSetEcho(channel, true);
    if (name == "R")
        return ispReadMemory(channel, 0x2000, 64);
    if (name == "J") {
        IspPartId id;
        const IspReply reply = ispReadPartId(channel, &id);
        *data = QStringLiteral("%1").arg(id.id, 0, 16);
        // Printing the second word only when it was received keeps a word of 0 ("a001c830 0")
        // apart from a missing one ("a001c830").
        if (id.hasSecondWord)
            *data += QStringLiteral(" %1").arg(id.secondWord, 0, 16);
        return reply;
    }
    if (name == "K") {
        uint32_t version = 0;
        const IspReply reply = ispReadBootVersion(channel, &version);
        *data = QString::number(version);
        return reply;
    }
    if (name == "N") {
        // Zeroed beforehand, so the "0 0 0 0" rows show that a refused or cut-short answer leaves
        // the caller's words untouched.
        uint32_t words[4] = {};
        const IspReply reply = ispReadSerialNumber(channel, words);
        *data = QStringLiteral("%1 %2 %3 %4").arg(words[0]).arg(words[1]).arg(words[2]).arg(words[3]);
        return reply;
    }
    if (name == "S") {
        uint32_t crc = 0;
        const IspReply reply = ispReadCrc(channel, 0, 1024, &crc);
        *data = QString::number(crc);
        return reply;
    }
    if (name == "I") {
        IspBlank blank;
        const IspReply reply = ispBlankCheck(channel, lpc17, &blank);
        *data = blank.blank ? QStringLiteral("blank")
                            : QStringLiteral("offset %1 word %2").arg(blank.offset).arg(blank.word, 0, 16);
        return reply;
    }
    // A misspelt name in a table aborts the run instead of passing as some reply; qFatal does not
    // return, so no return statement is needed after it.
    qFatal("no command %s", name.constData());
}

}  // namespace

// Both tests are data-driven: Qt Test calls the function once for each row of its _data partner,
// and a fresh Rig per row keeps queue, log and clock from leaking into the next one.
class IspCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void commands_data()
    {
        // Rows must stream their values in this column order and with exactly these types. A bare
        // string literal would be stored as a QString, hence the QByteArray wrapping for command,
        // answer and sent.
        QTest::addColumn<LinkShape>("shape");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<IspStatus>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("data");
        const auto serial = kSerialShape;
        const auto udp = kUdpShape;
        const IspStatus Code = IspStatus::Code, NoAnswer = IspStatus::NoAnswer, WrongEcho = IspStatus::WrongEcho,
                        Garbled = IspStatus::Garbled;

        // The line of each command, accepted.
        QTest::newRow("U") << serial << QByteArray("U") << QByteArray("U 23130\r\n0\r\n")
                           << QByteArray("U 23130\r\n") << Code << 0 << QString();
        // The serial link gives one byte per read, the datagram link the whole answer at once;
        // this row has echo and code arrive in a single read.
        QTest::newRow("U, one datagram") << udp << QByteArray("U") << QByteArray("U 23130\r\n0\r\n")
                                         << QByteArray("U 23130\r\n") << Code << 0 << QString();
        QTest::newRow("W") << serial << QByteArray("W") << QByteArray("W 268435968 512\r\n0\r\n")
                           << QByteArray("W 268435968 512\r\n") << Code << 0 << QString();
        QTest::newRow("G thumb") << serial << QByteArray("G") << QByteArray("G 268435968 T\r\n0\r\n")
                                 << QByteArray("G 268435968 T\r\n") << Code << 0 << QString();
        QTest::newRow("P") << serial << QByteArray("P") << QByteArray("P 3 5\r\n0\r\n") << QByteArray("P 3 5\r\n")
                           << Code << 0 << QString();
        QTest::newRow("P with bank B") << serial << QByteArray("P bank") << QByteArray("P 0 14 1\r\n0\r\n")
                                       << QByteArray("P 0 14 1\r\n") << Code << 0 << QString();
        QTest::newRow("E with bank B") << serial << QByteArray("E") << QByteArray("E 0 14 1\r\n0\r\n")
                                       << QByteArray("E 0 14 1\r\n") << Code << 0 << QString();
        QTest::newRow("C") << serial << QByteArray("C") << QByteArray("C 4096 268435968 1024\r\n0\r\n")
                           << QByteArray("C 4096 268435968 1024\r\n") << Code << 0 << QString();
        QTest::newRow("B") << serial << QByteArray("B") << QByteArray("B 115200 1\r\n0\r\n")
                           << QByteArray("B 115200 1\r\n") << Code << 0 << QString();
        QTest::newRow("A 0: echoed") << serial << QByteArray("A 0") << QByteArray("A 0\r\n0\r\n")
                                     << QByteArray("A 0\r\n") << Code << 0 << QString();
        QTest::newRow("A 1: sent with echo off") << serial << QByteArray("A 1") << QByteArray("0\r\n")
                                                 << QByteArray("A 1\r\n") << Code << 0 << QString();
        // This command expects no echo, so its code is the very first line of the answer.
        QTest::newRow("R: echo off") << serial << QByteArray("R") << QByteArray("0\r\n") << QByteArray("R 8192 64\r\n")
                                     << Code << 0 << QString();

        // Refusals and broken answers.
        QTest::newRow("M: 19 under CRP") << serial << QByteArray("M") << QByteArray("M 0 0 4\r\n19\r\n")
                                         << QByteArray("M 0 0 4\r\n") << Code << 19 << QString();
        // Code 19 is still a well-formed answer, so the status stays Code; only ok() and
        // refusedForProtection() tell it from an accepted command.
        QTest::newRow("R: 19 under CRP") << serial << QByteArray("R") << QByteArray("19\r\n")
                                         << QByteArray("R 8192 64\r\n") << Code << 19 << QString();
        QTest::newRow("P: sector out of range") << serial << QByteArray("P") << QByteArray("P 3 5\r\n7\r\n")
                                                << QByteArray("P 3 5\r\n") << Code << 7 << QString();
        QTest::newRow("wrong echo") << serial << QByteArray("U") << QByteArray("U 23131\r\n0\r\n")
                                    << QByteArray("U 23130\r\n") << WrongEcho << -1 << QString();
        // A complete first line that is not the command counts as a wrong echo, even when it would
        // be a valid code by itself.
        QTest::newRow("code without the echo") << serial << QByteArray("U") << QByteArray("0\r\n")
                                               << QByteArray("U 23130\r\n") << WrongEcho << -1 << QString();
        // The right echo and code do follow, but this command does not search past the first line
        // for them. The serial number command does, see "N after a stale line".
        QTest::newRow("stale line before the echo") << serial << QByteArray("U")
                                                    << QByteArray("0\r\nU 23130\r\n0\r\n") << QByteArray("U 23130\r\n")
                                                    << WrongEcho << -1 << QString();
        // The echo is right here, so the fault lies in the code line: without its line end the 0
        // might be the start of a longer number, and it is not accepted.
        QTest::newRow("missing line end") << serial << QByteArray("U") << QByteArray("U 23130\r\n0")
                                          << QByteArray("U 23130\r\n") << Garbled << -1 << QString();
        QTest::newRow("echo only") << serial << QByteArray("U") << QByteArray("U 23130\r\n")
                                   << QByteArray("U 23130\r\n") << Garbled << -1 << QString();
        // The code has to be written as a plain number; "00" is not taken for 0.
        QTest::newRow("code with a leading zero") << serial << QByteArray("U") << QByteArray("U 23130\r\n00\r\n")
                                                  << QByteArray("U 23130\r\n") << Garbled << -1 << QString();
        // The stray X comes in the same read as the code, so it is seen and spoils an answer that
        // would otherwise be a success.
        QTest::newRow("text after the code, one datagram") << udp << QByteArray("U")
                                                           << QByteArray("U 23130\r\n0\r\nX")
                                                           << QByteArray("U 23130\r\n") << Garbled << -1 << QString();
        QTest::newRow("silence") << serial << QByteArray("U") << QByteArray() << QByteArray("U 23130\r\n")
                                 << NoAnswer << -1 << QString();
        // The echo stands where the code is expected and is not a number, so the result is Garbled
        // and not WrongEcho.
        QTest::newRow("R while echo is still on") << serial << QByteArray("R") << QByteArray("R 8192 64\r\n0\r\n")
                                                  << QByteArray("R 8192 64\r\n") << Garbled << -1 << QString();

        // The commands that read data after their code.
        QTest::newRow("J") << serial << QByteArray("J") << QByteArray("J\r\n0\r\n637615927\r\n")
                           << QByteArray("J\r\n") << Code << 0 << QString("26013f37");
        QTest::newRow("J: LPC43xx second word") << serial << QByteArray("J")
                                                << QByteArray("J\r\n0\r\n2684471344\r\n0\r\n") << QByteArray("J\r\n")
                                                << Code << 0 << QString("a001c830 0");
        // Ids and second words arrive in decimal and are compared in hex: 2684471344 is a001c830
        // and 68 is 44.
        QTest::newRow("J: LPC43xx second word, one datagram")
            << udp << QByteArray("J") << QByteArray("J\r\n0\r\n2684471344\r\n68\r\n") << QByteArray("J\r\n") << Code
            << 0 << QString("a001c830 44");
        // The second word is optional: its absence leaves the command successful and only
        // hasSecondWord unset.
        QTest::newRow("J: LPC43xx without its second word") << serial << QByteArray("J")
                                                            << QByteArray("J\r\n0\r\n2684471344\r\n")
                                                            << QByteArray("J\r\n") << Code << 0 << QString("a001c830");
        QTest::newRow("J: refused") << serial << QByteArray("J") << QByteArray("J\r\n19\r\n") << QByteArray("J\r\n")
                                    << Code << 19 << QString("0");
        QTest::newRow("K") << serial << QByteArray("K") << QByteArray("K\r\n0\r\n2\r\n11\r\n") << QByteArray("K\r\n")
                           << Code << 0 << QString::number(11 * 256 + 2);
        // With only two numbers after the echo, the 7 serves both as the code and as the low byte:
        // 9 * 256 + 7 = 2311. The version is filled in although ok() is false.
        QTest::newRow("K without its code line") << serial << QByteArray("K") << QByteArray("K\r\n7\r\n9\r\n")
                                                 << QByteArray("K\r\n") << Code << 7 << QString::number(9 * 256 + 7);
        QTest::newRow("N after a stale line") << serial << QByteArray("N")
                                              << QByteArray("0\r\nN\r\n0\r\n1\r\n2\r\n3\r\n4\r\n")
                                              << QByteArray("N\r\n") << Code << 0 << QString("1 2 3 4");
        QTest::newRow("N: refused") << serial << QByteArray("N") << QByteArray("N\r\n1\r\n") << QByteArray("N\r\n")
                                    << Code << 1 << QString("0 0 0 0");
        // The last word lacks its line end, so the three complete words before it are not handed
        // over either.
        QTest::newRow("N: a word cut short") << serial << QByteArray("N")
                                             << QByteArray("N\r\n0\r\n1\r\n2\r\n3\r\n4") << QByteArray("N\r\n")
                                             << Garbled << -1 << QString("0 0 0 0");
        QTest::newRow("S") << serial << QByteArray("S") << QByteArray("S 0 1024\r\n0\r\n3090874356\r\n")
                           << QByteArray("S 0 1024\r\n") << Code << 0 << QString("3090874356");
        QTest::newRow("S: 19 under CRP") << serial << QByteArray("S") << QByteArray("S 0 1024\r\n19\r\n")
                                         << QByteArray("S 0 1024\r\n") << Code << 19 << QString("0");
        // An accepted code is not enough when data must follow; otherwise the initial 0 would pass
        // for a real CRC.
        QTest::newRow("S: no CRC after the code") << serial << QByteArray("S") << QByteArray("S 0 1024\r\n0\r\n")
                                                  << QByteArray("S 0 1024\r\n") << Garbled << -1 << QString("0");
        QTest::newRow("I: blank") << serial << QByteArray("I") << QByteArray("I 3 5\r\n0\r\n") << QByteArray("I 3 5\r\n")
                                  << Code << 0 << QString("blank");
        // Code 8 is followed by the offset and the word found there; 3735928559 is deadbeef in
        // hex.
        QTest::newRow("I: not blank") << serial << QByteArray("I") << QByteArray("I 3 5\r\n8\r\n64\r\n3735928559\r\n")
                                      << QByteArray("I 3 5\r\n") << Code << 8 << QString("offset 64 word deadbeef");
    }
    void commands()
    {
        QFETCH(LinkShape, shape);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, sent);
        QFETCH(IspStatus, status);
        QFETCH(int, code);
        QFETCH(QString, data);
        Rig rig(shape);
        // The answer has to be queued before the call, because the command sends and receives
        // before it returns. A drain() ahead of the read would empty this queue and turn the row
        // into silence.
        rig.link->pending = answer;
        QString read;
        const IspReply reply = run(command, rig.channel, &read);
        // Comparing the whole list also proves that the line went out once and in a single write,
        // line end included.
        QCOMPARE(rig.log->writes, QList<QByteArray>{sent});
        QCOMPARE(QByteArray::fromStdString(reply.command), sent);
        QCOMPARE(reply.status, status);
        // Without a Code status there is no code to compare; the -1 in those rows is only a
        // filler.
        if (status == IspStatus::Code)
            QCOMPARE(reply.code, code);
        QCOMPARE(reply.ok(), status == IspStatus::Code && code == 0);
        QCOMPARE(reply.refusedForProtection(), status == IspStatus::Code && code == 19);
        // An empty data column means the row does not check what was read, not that nothing may
        // have been read.
        if (!data.isEmpty())
            QCOMPARE(read, data);
    }

    // Each wait is its row of the table: a silent chip is given exactly that long.
    void timeOuts_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("command") << QByteArray("U") << ISP_TIMEOUTS.commandMs;
        QTest::newRow("blank check") << QByteArray("I") << ISP_TIMEOUTS.blankCheckMs;
        // The wait grows with the length to be summed, so the 1024 here must stay equal to the
        // length run() passes for "S".
        QTest::newRow("CRC of 1 KiB") << QByteArray("S") << ISP_TIMEOUTS.commandMs + 1024 / ISP_TIMEOUTS.crcBytesPerMs;
    }
    void timeOuts()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, waitMs);
        // Nothing is queued, so every read finds the link empty, and the clock starts at 0: its
        // final value is the whole time the command took, sleeps included.
        Rig rig(kSerialShape);
        QString read;
        QCOMPARE(run(command, rig.channel, &read).status, IspStatus::NoAnswer);
        // The step clock moves a millisecond per look: the receive ended at its deadline.
        QVERIFY2(int(rig.clock->now) >= waitMs && int(rig.clock->now) <= waitMs + 5,
                 qPrintable(QString::number(rig.clock->now)));
    }
};

// The guiless main needs no display. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(IspCommandsTest)
#include "test_isp_commands.moc"
