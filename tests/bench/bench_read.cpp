// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: reads a simulated chip's flash into an Intel HEX file with the whole corvane-cli
// command, the simulator pacing its line at the real speeds (lpcsim --pace) and holding its
// answers as a USB adapter does (--reply-latency), and prints the command's seconds next to the
// time the flash's bytes need on the line at the fast speed. Not a test: run it by hand, e.g.
//   bench_read                                (500 KiB of an LPC1768 at 3 Mbaud, 1 ms adapter)
//   bench_read --fast-baud 921600 65536 lpc2148
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/sim_chip.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int size = 500 * 1024;
    int fastBaud = 3000000;
    QString latency = QStringLiteral("1");
    QString model = QStringLiteral("lpc1768");
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast-baud") == 0 && i + 1 < argc)
            fastBaud = atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--reply-latency") == 0 && i + 1 < argc)
            latency = QString::fromLatin1(argv[++i]);
        else if (positional == 0 && argv[i][0] != '-' && (++positional, true))
            size = atoi(argv[i]);
        else if (positional == 1 && argv[i][0] != '-' && (++positional, true))
            model = QString::fromLatin1(argv[i]);
        else {
            fprintf(stderr, "usage: bench_read [--fast-baud N] [--reply-latency MS] [bytes] [simulated chip]\n");
            return 2;
        }
    }
    SimChip sim;
    if (!sim.startSerial(model, {"--pace", "--reply-latency", latency})) {
        fprintf(stderr, "lpcsim: %s\n", qPrintable(sim.error()));
        return 1;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("read.hex"));
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    cli.start(QStringLiteral(CORVANE_CLI_PATH),
              {"-q", "-p", sim.portPath(), "--fast-baud", QString::number(fastBaud), "--read", out, "--range",
               QStringLiteral("0:%1").arg(size)});
    const bool done = cli.waitForFinished(600000);
    const double seconds = timer.elapsed() / 1000.0;
    sim.stop();
    printf("%s", cli.readAllStandardOutput().constData());
    if (!done || cli.exitCode() != 0) {
        fprintf(stderr, "corvane-cli failed (exit %d)\n", cli.exitCode());
        return 1;
    }
    // 8N1: ten bit times a byte; each block also carries FAST_ACK and its CRC-16.
    const double line = size * 10.0 / fastBaud;
    printf("read %d bytes of simulated %s at %d baud, %s ms adapter: whole command %.2f s; the bytes need "
           "%.2f s on the line (%.2f x); HEX file %lld bytes\n",
           size, qPrintable(model), fastBaud, qPrintable(latency), seconds, line, seconds / line,
           static_cast<long long>(QFile(out).size()));
    return 0;
}
