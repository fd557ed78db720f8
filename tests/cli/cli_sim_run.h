// SPDX-License-Identifier: GPL-2.0-or-later
// One run of corvane-cli against a freshly started simulated chip.
#pragma once
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/cli/cli_process.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/sim_chip.h"

struct SimRun {
    bool started = false;
    QString why;          // why the simulator did not start
    CliRun run;
    QJsonObject report;   // the simulator's report, taken after the tool ended
    std::unique_ptr<SimChip> chip;  // kept: its flash dumps live as long as it does
};

// start starts the simulator on the given SimChip; args builds the tool's arguments once the
// simulator's pty or address is known.
// The tool's --net argument for a simulator behind its network programmer front: its address
// and the test's own port.
inline QString netTarget(const SimChip &chip)
{
    return chip.address() + QStringLiteral(":%1").arg(chip.netPort());
}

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
    result.run = runCli(args(*result.chip), workDir);
    result.report = result.chip->stop();
    return result;
}
