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
// simulator's port or address is known. A network namespace is new for every run, so the first
// datagram also waits for address resolution: one datagram to the discard port beforehand
// takes that wait out of the first probe.
inline SimRun runAgainstSim(const std::function<bool(SimChip &)> &start,
                            const std::function<QStringList(const SimChip &)> &args,
                            const QString &workDir)
{
    SimRun result;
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
    return result;
}
