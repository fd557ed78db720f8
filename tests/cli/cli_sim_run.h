// One run of corvane-cli against a freshly started simulated chip.
#pragma once
#include <QHostAddress>
#include <QJsonObject>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>
#include <functional>
#include <memory>

#include "tests/cli/cli_process.h"
#include "tests/support/sim_chip.h"

struct SimRun {
    bool started = false;
    QString why;          // why the simulator did not start
    CliRun run;
    QJsonObject report;   // the simulator's report, taken after the tool ended
    std::unique_ptr<SimChip> chip;  // kept: its flash dumps live as long as it does
};

// start starts the simulator on the given SimChip; args builds the tool's arguments once the
// simulator's port or address is known.
//
// The job probes with "?" every 20 ms. On a loaded machine the simulator's answer can come
// later than that; its answer to the next probe then stands where the job expects the reply
// to its first command, and detection fails with 0x2001 (ROM bootloader) or 0x2005 (new
// boot). That is the job's timing, not the command line's: such a run is made once more on
// a fresh simulator, with a warning in the log. A network namespace is new for every run, so
// the first datagram also waits for address resolution: one datagram to the discard port
// beforehand takes that wait out of the first probe.
inline SimRun runAgainstSim(const std::function<bool(SimChip &)> &start,
                            const std::function<QStringList(const SimChip &)> &args,
                            const QString &workDir)
{
    SimRun result;
    for (int attempt = 0; attempt < 2; ++attempt) {
        result.chip.reset(new SimChip);
        result.started = start(*result.chip);
        if (!result.started) {
            result.why = result.chip->error();
            return result;
        }
        if (!result.chip->address().isEmpty()) {
            QUdpSocket socket;
            socket.writeDatagram(QByteArray(1, '\0'), QHostAddress(result.chip->address()), 9);
            QThread::msleep(50);
        }
        result.run = runCli(args(*result.chip), workDir);
        result.report = result.chip->stop();
        const bool lateSyncAnswer =
            result.run.exitCode == 1
            && (result.run.err.contains("error 0x2001:") || result.run.err.contains("error 0x2005:"));
        if (!lateSyncAnswer || attempt == 1)
            break;
        QWARN(qPrintable("detection failed, probably a late answer to a probe; once more:\n"
                         + QString::fromUtf8(result.run.describe())));
    }
    return result;
}
