// SPDX-License-Identifier: GPL-2.0-or-later
// lpcsim's command line.
#pragma once
#include <string>
#include <vector>

#include "sim/chip/chip.h"
#include "sim/fault/fault_plan.h"
#include "sim/front/board_wiring.h"
#include "sim/model/chip_model.h"

namespace lpcsim {

struct SimOptions {
    std::string model;
    ChipModel chipModel;
    ChipOptions chip;
    FaultPlan faults;
    std::string ptyLink;
    std::string udpAddress;
    std::string reportPath;
    bool pace = false;
    bool exitOnRestart = false;
    bool resetOnOpen = false;
    int resetAfterRunMs = 0;
    WiringOptions wiring;
    int replyLatencyMs = 0;
    bool help = false;
};

// False with a message for a bad command line.
bool parseOptions(const std::vector<std::string> &args, SimOptions *options, std::string *error);
std::string helpText();

}  // namespace lpcsim
