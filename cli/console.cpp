// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/console.h"

#include "cli/job_outcome.h"

#include <unistd.h>

namespace {
constexpr int kBarWidth = 40;
}

QByteArray progressLines(int *lastDecile, int percent)
{
    const int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    QByteArray lines;
    while (*lastDecile < clamped / 10) {
        ++*lastDecile;
        lines += "progress " + QByteArray::number(*lastDecile * 10) + " %\n";
    }
    return lines;
}

QByteArray progressBar(int percent)
{
    const int clamped = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    const int filled = clamped * kBarWidth / 100;
    QByteArray bar = "[" + QByteArray(filled, '#') + QByteArray(kBarWidth - filled, '.') + "] ";
    return bar + QByteArray::number(clamped).rightJustified(3, ' ') + " %";
}

Console::Console(bool quietOutput, bool json)
    : human(json ? stderr : stdout), quiet(quietOutput), interactive(isatty(fileno(human)) == 1)
{
}

void Console::message(const QString &text)
{
    if (quiet)
        return;
    endBar();
    write(human, oneLine(text).toUtf8() + '\n');
}

void Console::progress(int percent)
{
    if (quiet)
        return;
    if (!interactive) {
        write(human, progressLines(&lastDecile, percent));
        return;
    }
    if (percent == lastPercent && barShown)
        return;
    lastPercent = percent;
    write(human, '\r' + progressBar(percent));
    barShown = true;
}

void Console::error(const QString &text)
{
    endBar();
    write(stderr, "corvane-cli: " + oneLine(text).toUtf8() + '\n');
}

void Console::result(const QByteArray &line)
{
    endBar();
    write(stdout, line + '\n');
}

void Console::endBar()
{
    if (!barShown)
        return;
    barShown = false;
    lastPercent = -1;
    write(human, "\n");
}

void Console::write(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
