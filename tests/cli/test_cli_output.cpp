// SPDX-License-Identifier: GPL-2.0-or-later
// The command line's own text handling: the wire trace, the plain progress lines and the
// network programmer address.
#include <QTest>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/job_outcome.h"
#include "cli/wire_trace.h"

namespace {

// Checks the command line's text functions without starting the program or a chip. Feed is one
// step of a scripted conversation, and traceOf replays a list of them through a WireTraceFormatter
// and returns the lines it wrote. The test class pairs each _data slot, which fills a table, with
// the slot of the same name, which QTest runs once per row. The other tests call progressLines,
// parseNetTarget and oneLine directly and compare the result with the row.
struct Feed {
    enum Kind { Sent, Received, Event, Flush } kind;
    qint64 ms;
    QByteArray bytes;
};

QByteArrayList traceOf(const QVector<Feed> &feeds)
{
    QByteArrayList lines;
    // The sink writes into lines by reference, so lines is declared first and outlives the
    // formatter.
    WireTraceFormatter trace([&lines](const QByteArray &line) { lines << line; });
    for (const Feed &f : feeds) {
        switch (f.kind) {
        case Feed::Sent: trace.wire(f.ms, true, f.bytes.constData(), f.bytes.size()); break;
        case Feed::Received: trace.wire(f.ms, false, f.bytes.constData(), f.bytes.size()); break;
        case Feed::Event: trace.event(f.ms, f.bytes.constData()); break;
        // A flush step ignores its ms and bytes; what it pushes out keeps the time at which it
        // arrived.
        case Feed::Flush: trace.flush(); break;
        }
    }
    return lines;
}

}  // namespace

// QTest keeps column values as meta types, so a table of Feed lists needs this, and the macro must
// stand outside any namespace.
Q_DECLARE_METATYPE(QVector<Feed>)

class CliOutputTest : public QObject {
    Q_OBJECT
private slots:
    void wireTrace_data();
    void wireTrace();
    void progressLines_data();
    void progressLines();
    void netTarget_data();
    void netTarget();
    void chipTextOnOneLine_data();
    void chipTextOnOneLine();
};

void CliOutputTest::wireTrace_data()
{
    QTest::addColumn<QVector<Feed>>("feeds");
    QTest::addColumn<QByteArrayList>("expected");
    // Exactly one full row of the hex form, so a single extra byte must open a second row.
    const QByteArray row32 = QByteArray(32, char(0xAB));

    QTest::newRow("reply read byte by byte is one line, stamped at its first byte")
        << QVector<Feed>{{Feed::Received, 5, "O"}, {Feed::Received, 6, "K"},
                         {Feed::Received, 7, "\r"}, {Feed::Received, 9, "\n"}}
        << QByteArrayList{"       5 ms < OK\\r\\n\n"};
    QTest::newRow("datagram of echo and code is split after each line end")
        << QVector<Feed>{{Feed::Sent, 1, "U 23130\r\n"}, {Feed::Received, 3, "U 23130\r\n0\r\n"}}
        << QByteArrayList{"       1 ms > U 23130\\r\\n\n", "       3 ms < U 23130\\r\\n\n",
                          "       3 ms < 0\\r\\n\n"};
    // Received text without a line end is held back, so the 2 ms line appears only at 4 ms, ahead
    // of the command. The sent "?" needs neither line end nor flush.
    QTest::newRow("unfinished reply is written when the next command goes out")
        << QVector<Feed>{{Feed::Received, 2, "Synchron"}, {Feed::Sent, 4, "?"}}
        << QByteArrayList{"       2 ms < Synchron\n", "       4 ms > ?\n"};
    // The event has already pushed out the "?", so the flush after it must add no empty line.
    QTest::newRow("line events end a pending reply and keep their order")
        << QVector<Feed>{{Feed::Received, 1, "?"}, {Feed::Event, 2, "DTR 1"}, {Feed::Flush, 3, {}}}
        << QByteArrayList{"       1 ms < ?\n", "       2 ms | DTR 1\n"};
    // 34 bytes make a row of 32 and a rest of 2. Both carry 8 ms, the arrival, not the flush's 9.
    QTest::newRow("binary reply in rows of 32, the rest at flush")
        << QVector<Feed>{{Feed::Received, 8, row32 + QByteArray("\x01\x02", 2)}, {Feed::Flush, 9, {}}}
        << QByteArrayList{"       8 ms < [32] " + row32.toHex(' ') + "\n", "       8 ms < [2] 01 02\n"};
    // The explicit length 3 is needed because the leading zero byte would otherwise end the
    // literal.
    QTest::newRow("a line feed inside binary data does not cut it")
        << QVector<Feed>{{Feed::Received, 1, QByteArray("\x00\x0A\x7F", 3)}, {Feed::Flush, 2, {}}}
        << QByteArrayList{"       1 ms < [3] 00 0a 7f\n"};
    QTest::newRow("binary block sent whole, in rows")
        << QVector<Feed>{{Feed::Sent, 0, row32 + "\xFF"}}
        << QByteArrayList{"       0 ms > [32] " + row32.toHex(' ') + "\n", "       0 ms > [1] ff\n"};
    // The backslash is doubled so that a real one followed by "r" cannot be mistaken for an
    // escaped CR.
    QTest::newRow("backslash and tab stay readable")
        << QVector<Feed>{{Feed::Sent, 0, "a\\b\tc"}}
        << QByteArrayList{"       0 ms > a\\\\b\\tc\n"};
}

void CliOutputTest::wireTrace()
{
    QFETCH(QVector<Feed>, feeds);
    QFETCH(QByteArrayList, expected);
    QCOMPARE(traceOf(feeds), expected);
}

void CliOutputTest::progressLines_data()
{
    QTest::addColumn<QVector<int>>("percents");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("a jump writes every ten passed")
        << QVector<int>{0, 35} << QByteArray("progress 0 %\nprogress 10 %\nprogress 20 %\nprogress 30 %\n");
    // 11 is the first report, yet the 0 line comes out too; 12 and 19 stay in the same ten.
    QTest::newRow("steps inside a ten write nothing more")
        << QVector<int>{11, 12, 19} << QByteArray("progress 0 %\nprogress 10 %\n");
    QTest::newRow("the end is written once")
        << QVector<int>{95, 100, 100} << QByteArray(
               "progress 0 %\nprogress 10 %\nprogress 20 %\nprogress 30 %\nprogress 40 %\n"
               "progress 50 %\nprogress 60 %\nprogress 70 %\nprogress 80 %\nprogress 90 %\n"
               "progress 100 %\n");
    // -5 counts as 0 and 250 as 100, so 300 finds the end already written.
    QTest::newRow("out of range is clamped") << QVector<int>{-5, 250, 300}
        << QByteArray("progress 0 %\nprogress 10 %\nprogress 20 %\nprogress 30 %\nprogress 40 %\n"
                      "progress 50 %\nprogress 60 %\nprogress 70 %\nprogress 80 %\nprogress 90 %\n"
                      "progress 100 %\n");
}

void CliOutputTest::progressLines()
{
    QFETCH(QVector<int>, percents);
    QFETCH(QByteArray, expected);
    // -1 lies below the first ten, so even 0 % counts as new. The variable carries the state from
    // call to call.
    int lastDecile = -1;
    QByteArray written;
    // The leading :: below is required: inside the class, the slot of the same name hides the free
    // function.
    for (const int percent : percents)
        written += ::progressLines(&lastDecile, percent);
    QCOMPARE(written, expected);
}

void CliOutputTest::netTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::newRow("address alone: port 48") << "192.168.1.50" << true << "192.168.1.50" << 48;
    QTest::newRow("address and port") << "10.0.0.7:4800" << true << "10.0.0.7" << 4800;
    QTest::newRow("highest port") << "10.0.0.7:65535" << true << "10.0.0.7" << 65535;
    QTest::newRow("port 0") << "10.0.0.7:0" << false << "" << 0;
    // One above what 16 bits hold: cut down to quint16 it would become 0.
    QTest::newRow("port too large") << "10.0.0.7:65536" << false << "" << 0;
    QTest::newRow("empty port") << "10.0.0.7:" << false << "" << 0;
    QTest::newRow("port with letters") << "10.0.0.7:48x" << false << "" << 0;
    QTest::newRow("three parts") << "10.0.7" << false << "" << 0;
    QTest::newRow("plain number") << "167772167" << false << "" << 0;
    QTest::newRow("host name") << "programmer.local" << false << "" << 0;
    QTest::newRow("IPv6") << "::1" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
}

void CliOutputTest::netTarget()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QString address;
    quint16 port = 0;
    QCOMPARE(parseNetTarget(text, &address, &port), valid);
    // After a refusal only the return value counts; address and port are not compared.
    if (valid) {
        QTEST(address, "address");
        // QTEST compares with the named column, whose type is int, hence the cast.
        QTEST(int(port), "port");
    }
}

// A new boot's reply ends in CR LF and may carry anything; the summary stays one line.
void CliOutputTest::chipTextOnOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("line ends shown") << "Synchronized-Brenquil\r\n-UNKNOWN" << "Synchronized-Brenquil\\r\\n-UNKNOWN";
    // 0x01 and 0x7F have no short escape here and become one "?" each, while the tab keeps its
    // own.
    QTest::newRow("other control bytes") << QString::fromLatin1("a\x01\x7f\tb") << "a??\\tb";
    QTest::newRow("operator text untouched") << "检测-设备不支持" << "检测-设备不支持";
}

void CliOutputTest::chipTextOnOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(oneLine(text), line);
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(CliOutputTest)
#include "test_cli_output.moc"
