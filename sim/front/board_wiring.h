// SPDX-License-Identifier: GPL-2.0-or-later
// The board between the host's serial adapter and the chip: which modem line (DTR or RTS)
// reaches the chip's RESET pin and which its ISP-entry pin, and whether a transistor inverts
// either. A pty carries no modem lines, so the host's own trace of what it did to them
// (corvane-cli --trace: "DTR 1", "RTS 0", "wait 10") stands for the wires: the chip enters its
// ROM bootloader only when that trace lets RESET go, after it was held long enough, while the
// ISP pin is held.
#pragma once
#include <cstdint>
#include <string>

namespace lpcsim {

struct WiringOptions {
    bool given = false;              // no wiring: the chip starts in its bootloader, as before
    std::string resetLine = "DTR";   // "DTR" or "RTS"
    std::string ispLine = "RTS";
    bool resetInverted = false;      // the pin is asserted while the line is clear
    bool ispInverted = false;
    int minPulseMs = 0;              // RESET must be held this long (a large reset capacitor)
    std::string hostTrace;           // the file the host writes its trace to
};

class BoardWiring {
public:
    explicit BoardWiring(const WiringOptions &options) : options_(options) {}

    // Reads what the host added to its trace since the last call and plays it on the pins;
    // true once a reset released with the ISP pin held has been seen (since the last call).
    bool ispEntrySeen();
    // One trace event ("DTR 1", "wait 10"); true when it released RESET into ISP.
    bool play(const std::string &event);

private:
    WiringOptions options_;
    long long readUpTo_ = 0;
    std::string partial_;
    bool resetAsserted_ = false;
    bool ispAsserted_ = false;
    long long heldMs_ = 0;
};

}  // namespace lpcsim
