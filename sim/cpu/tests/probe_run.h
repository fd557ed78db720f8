// SPDX-License-Identifier: GPL-2.0-or-later
// A Cortex-M family's probe program (sim/family/*/targets/*_probe.c) run on its machine: it sets
// up the clock and the UART, greets, echoes, writes one block to flash through IAP, compares it
// and restarts. Each family's test is a table of cases: the probe and its variants that skip or
// break one hardware step, a board whose crystal is not the one the program was built for, and
// the ROM's state at "G" against the reset values.
#pragma once
#include <cstdint>

#include "sim/cpu/tests/test_bus.h"

namespace lpcsim_test {

enum class Speed { Right, Wrong, NotSent };

struct ProbeCase {
    const char *image;
    TestChip chip;
    lpcsim::RunState state;
    Speed speed;              // the line speed the greeting went out at, against 115200
    uint32_t copyClockKHz;    // IAP 51's clock argument when the program gets that far
    const char *text;         // in the restart reason, the fault text, or the notes
    uint32_t compareStatus = 0;  // IAP 56's answer for the block just written
};

// Where the family's probe is loaded, where it leaves its results, and where its block goes.
struct ProbeLayout {
    uint32_t load;
    uint32_t mailbox;
    uint32_t flash;
};

void runProbe(const ProbeLayout &layout, const ProbeCase &c);

TestChip with(TestChip chip, uint32_t crystalHz, bool resetState = false);
TestChip ispUart(TestChip chip, unsigned usart);

}  // namespace lpcsim_test
