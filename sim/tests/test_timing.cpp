// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's clock on a timed (paced) line: echo overlapping the line it echoes, and flash
// erase/program times holding the chip's answer back, per family.
#include <string>
#include <vector>

#include "sim/model/line_speed.h"
#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"

using namespace lpcsim;
using simtest::Harness;

namespace {

constexpr int64_t kStart = 1000000;  // the loop's clock when the command is sent, µs

struct Timed {
    std::string bytes;
    std::vector<int64_t> due;
};

Timed joined(const std::vector<Datagram> &datagrams)
{
    Timed t;
    for (const auto &d : datagrams) {
        t.bytes += d.bytes;
        t.due.insert(t.due.end(), d.due.begin(), d.due.end());
    }
    return t;
}

// Each byte of `line` arrives one character time after the one before, as on a paced line.
Timed sendPaced(Harness &h, const std::string &line, int64_t start, int64_t step)
{
    std::vector<Datagram> out;
    for (size_t i = 0; i < line.size(); ++i) {
        h.chip->uart().setClock(start + static_cast<int64_t>(i + 1) * step, h.hostBaud, true);
        h.chip->receive(static_cast<uint8_t>(line[i]), h.hostBaud);
        for (auto &d : h.chip->uart().take())
            out.push_back(d);
    }
    return joined(out);
}

void echoOverlapsThePacedLine()
{
    Harness h({"--chip", "lpc2148"});
    CHECK(h.synchronise());
    const int64_t step = characterMicros(h.hostBaud);
    const std::string line = "U 23130\r\n";
    const Timed out = sendPaced(h, line, kStart, step);
    CHECK_EQ(out.bytes, line + "0\r\n");
    if (out.due.size() != line.size() + 3)
        return;
    const int64_t lineEnd = kStart + static_cast<int64_t>(line.size()) * step;
    // Each character's echo leaves one character time after it arrived ...
    for (size_t i = 0; i < line.size(); ++i)
        CHECK_EQ_AT(out.due[i], kStart + static_cast<int64_t>(i + 2) * step, "echo of byte " + std::to_string(i));
    // ... so the answer is complete four characters after the line, not the line's length later.
    CHECK_EQ(out.due.back(), lineEnd + 4 * step);
}

void flashTimeHoldsTheAnswer()
{
    struct Case {
        std::string model;
        std::vector<std::string> before;  // commands that prepare the measured one
        std::string command;
        int64_t busyMicros;               // data sheet time of the measured command
        double eraseMs, programMs;        // the report's totals afterwards
    };
    const std::vector<Case> cases = {
        {"lpc2148", {"P 0 26"}, "E 0 26", 400000, 400, 0},  // whole chip: one 400 ms erase
        {"lpc2148", {"P 1 1"}, "E 1 1", 400000, 400, 0},
        {"lpc2103", {"P 0 7"}, "E 0 7", 100000, 100, 0},
        {"lpc1768", {"P 0 0", "E 0 0", "P 0 0"}, "C 0 268436224 4096", 16000, 100, 16},  // 16 x 256 bytes
        {"lpc4357", {"P 0 0 0", "E 0 0 0", "P 0 0 0"}, "C 436207616 268435968 4096", 8000, 100, 8},  // 8 x 512
        {"lpc2220", {}, "E 0 0", 0, 0, 0},  // no on-chip flash: refused at once
    };
    for (const auto &c : cases) {
        Harness h({"--chip", c.model});
        CHECK(h.synchronise());
        h.command("U 23130");
        for (const auto &b : c.before)
            CHECK_EQ_AT(h.command(b), "0\r\n", c.model + " " + b);
        h.chip->uart().setClock(kStart, h.hostBaud, true);
        const Timed out = joined(h.sendForDatagrams(c.command + "\r\n"));
        const int64_t step = characterMicros(h.hostBaud);
        const size_t answerAt = c.command.size() + 2;
        CHECK_EQ_AT(out.due.size() > answerAt, true, c.model + " " + c.command);
        if (out.due.size() <= answerAt)
            continue;
        const int64_t echoEnd = kStart + static_cast<int64_t>(answerAt) * step;
        CHECK_EQ_AT(out.due[answerAt], std::max(echoEnd, kStart + c.busyMicros) + step, c.model + " " + c.command);
        CHECK_EQ_AT(h.chip->uart().busyUntil(), kStart + c.busyMicros, c.model);
        const FlashTime &t = h.chip->memory().flashTime();
        CHECK_EQ_AT(t.eraseMicros / 1000.0, c.eraseMs, c.model);
        CHECK_EQ_AT(t.programMicros / 1000.0, c.programMs, c.model);
    }

    // An untimed line (no --pace) runs at once, but the chip's clock still counts the time.
    Harness h({"--chip", "lpc2148"});
    CHECK(h.synchronise());
    h.command("U 23130");
    h.command("P 0 26");
    h.chip->uart().setClock(kStart, h.hostBaud, false);
    const Timed out = joined(h.sendForDatagrams("E 0 26\r\n"));
    CHECK(!out.due.empty() && out.due.back() == kStart);
    CHECK_EQ(h.chip->uart().busyUntil(), kStart);
    CHECK_EQ(h.chip->memory().flashTime().eraseMicros, 400000u);
}

}  // namespace

int main()
{
    echoOverlapsThePacedLine();
    flashTimeHoldsTheAnswer();
    return simtest::result("sim timing");
}
