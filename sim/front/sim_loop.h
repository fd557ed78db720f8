// SPDX-License-Identifier: GPL-2.0-or-later
// The simulator's single-threaded event loop: poll() on the pty, the UDP socket and a signal
// pipe; bytes pass to the chip at the line's pace (or at once), the emulated core runs in
// slices, and the chip's answers go back to the front the last input came from.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "sim/chip/chip.h"
#include "sim/front/board_wiring.h"
#include "sim/front/pty_front.h"
#include "sim/front/udp_front.h"
#include "sim/report/report.h"

namespace lpcsim {

struct LoopSettings {
    bool pace = false;
    bool exitOnRestart = false;
    bool resetOnOpen = false;     // each open of the pty's slave resets the chip into its bootloader
    int resetAfterRunMs = 0;      // > 0: back to the bootloader this long after "G" started a program
    WiringOptions wiring;         // given: the chip waits in its application for the host's reset
    std::string reportPath;
    std::string model;
};

class SimLoop {
public:
    SimLoop(Chip &chip, Report &report, PtyFront *pty, UdpFront *udp, const LoopSettings &settings);

    static bool installSignalHandlers(std::string *error);
    int run();  // until SIGTERM/SIGINT, or the chip's restart with exitOnRestart; exit status

private:
    enum class Front { None, Pty, Udp };
    struct Incoming {
        uint8_t byte;
        int64_t due;
        double baud;
        Front front;
    };

    void readPty(int64_t now);
    void readUdp(int64_t now);
    void setChipClock(int64_t now);
    void deliver(int64_t now);
    void collectOutput(int64_t now, bool force);
    void resetChip(const std::string &why);
    int64_t runResetDue(int64_t now);
    bool writeReport();
    double chipOrDefaultBaud() const;
    double boxLineBaud() const;

    Chip &chip_;
    Report &report_;
    PtyFront *pty_;
    UdpFront *udp_;
    LoopSettings settings_;
    std::deque<Incoming> incoming_;
    int64_t lastInDue_ = 0;
    Front active_ = Front::None;
    int programsSeen_ = 0;
    int64_t programStartedAt_ = -1;  // when the running "G"-started program began; -1: none
    BoardWiring board_;
};

}  // namespace lpcsim
