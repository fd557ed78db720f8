// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/reset_wiring.h"

bool parseModemLine(const QString &text, ModemLine *line)
{
    const QString name = text.trimmed().toUpper();
    if (name == QLatin1String("DTR"))
        *line = ModemLine::Dtr;
    else if (name == QLatin1String("RTS"))
        *line = ModemLine::Rts;
    else
        return false;
    return true;
}

const char *modemLineName(ModemLine line)
{
    return line == ModemLine::Dtr ? "DTR" : "RTS";
}

bool parseResetMode(const QString &text, bool *manual)
{
    const QString mode = text.trimmed().toLower();
    if (mode != QLatin1String("auto") && mode != QLatin1String("manual"))
        return false;
    *manual = mode == QLatin1String("manual");
    return true;
}

QString resetWiringProblem(const ResetWiring &wiring)
{
    if (!wiring.manual && wiring.resetLine == wiring.ispLine)
        return QStringLiteral("RESET and ISP cannot both be driven from %1")
            .arg(QLatin1String(modemLineName(wiring.resetLine)));
    return QString();
}
