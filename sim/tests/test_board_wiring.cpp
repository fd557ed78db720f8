// SPDX-License-Identifier: GPL-2.0-or-later
// The board between the host's modem lines and the chip: ISP is entered only by a reset let go
// with the ISP pin held, on the lines and at the polarity the board has, held long enough.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "sim/front/board_wiring.h"
#include "sim/tests/check.h"

using namespace lpcsim;

namespace {

// The host's fixed boot sequence: DTR drives RESET, RTS the ISP pin, both asserted when set.
const std::vector<std::string> kFixedBoot = {"DTR 1", "RTS 1", "wait 10", "drain", "wait 10",
                                             "DTR 0", "wait 10", "RTS 0"};
const std::vector<std::string> kSwappedBoot = {"DTR 1", "RTS 1", "wait 10", "drain", "RTS 0",
                                               "wait 10", "DTR 0"};
const std::vector<std::string> kInvertedBoot = {"RTS 1", "DTR 0", "wait 10", "drain", "DTR 1",
                                                "wait 10", "RTS 0"};
const std::vector<std::string> kRelease = {"DTR 1", "RTS 0", "wait 10", "drain", "wait 10",
                                           "DTR 0", "wait 10"};

bool entersIsp(const WiringOptions &wiring, const std::vector<std::string> &events)
{
    BoardWiring board(wiring);
    bool entered = false;
    for (const std::string &event : events)
        entered = board.play(event) || entered;
    return entered;
}

void sequencesOnBoards()
{
    WiringOptions fixed;
    fixed.given = true;
    WiringOptions swapped = fixed;
    swapped.resetLine = "RTS";
    swapped.ispLine = "DTR";
    WiringOptions inverted = fixed;
    inverted.resetInverted = true;
    WiringOptions slow = fixed;
    slow.minPulseMs = 200;
    struct Case {
        const char *what;
        const WiringOptions &board;
        const std::vector<std::string> &events;
        bool isp;
    };
    const Case cases[] = {
        {"fixed sequence, fixed board", fixed, kFixedBoot, true},
        {"release sequence", fixed, kRelease, false},
        {"fixed sequence on a swapped board", swapped, kFixedBoot, false},
        {"swapped sequence, swapped board", swapped, kSwappedBoot, true},
        {"fixed sequence on an inverted reset", inverted, kFixedBoot, false},
        {"inverted sequence, inverted board", inverted, kInvertedBoot, true},
        {"20 ms pulse, 200 ms reset capacitor", slow, kFixedBoot, false},
        {"250 ms pulse, 200 ms reset capacitor", slow,
         {"RTS 1", "DTR 1", "wait 250", "drain", "DTR 0", "wait 10", "RTS 0"}, true},
    };
    for (const Case &c : cases)
        CHECK_EQ_AT(entersIsp(c.board, c.events), c.isp, std::string(c.what));
}

// The trace file as corvane-cli --trace writes it, read as it grows.
void traceFileReadAsItGrows()
{
    char path[] = "/tmp/lpcsim-trace-XXXXXX";
    const int fd = mkstemp(path);
    CHECK(fd >= 0);
    WiringOptions wiring;
    wiring.given = true;
    wiring.hostTrace = path;
    BoardWiring board(wiring);
    const std::string first = "       0 ms | DTR 1\n       0 ms | RTS 1\n       1 ms | wait 10\n";
    const std::string second = "      21 ms > ?\n      22 ms | DTR 0\n      30 ms | RTS 0\n";
    CHECK(write(fd, first.data(), first.size()) == ssize_t(first.size()));
    CHECK(!board.ispEntrySeen());
    CHECK(write(fd, second.data(), second.size()) == ssize_t(second.size()));
    CHECK(board.ispEntrySeen());
    CHECK(!board.ispEntrySeen());  // each entry is reported once
    close(fd);
    unlink(path);
}

}  // namespace

int main()
{
    sequencesOnBoards();
    traceFileReadAsItGrows();
    return simtest::result("sim board wiring");
}
