// SPDX-License-Identifier: GPL-2.0-or-later
// How a bench connects the serial adapter's DTR and RTS to the chip's RESET and ISP-entry pins
// ([Reset] in setting.ini, corvane-cli's --reset-* options). Without a [Reset] section the
// fixed sequence runs: DTR drives RESET, RTS the ISP pin, both asserted by setting the line.
#pragma once
#include <QString>

enum class ModemLine { Dtr, Rts };

struct ResetWiring {
    bool configured = false;  // false: the fixed sequence, unchanged
    bool manual = false;      // MODE=manual: no line is touched; the operator resets the chip
    ModemLine resetLine = ModemLine::Dtr;
    ModemLine ispLine = ModemLine::Rts;
    bool resetInverted = false;  // asserting RESET clears the line (a transistor in between)
    bool ispInverted = false;
    int pulseMs = 10;   // RESET held asserted
    int waitMs = 10;    // after RESET lets go, before ISP lets go (boot) or the job goes on
    static constexpr int MAX_MS = 10000;
};

// The names as setting.ini and corvane-cli spell them.
bool parseModemLine(const QString &text, ModemLine *line);  // "DTR" or "RTS", any case
const char *modemLineName(ModemLine line);
bool parseResetMode(const QString &text, bool *manual);     // "auto" or "manual"
// What is wrong with the wiring (both pins on one line), or an empty text.
QString resetWiringProblem(const ResetWiring &wiring);
