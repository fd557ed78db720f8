// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC21xx/22xx and LPC23xx/24xx (ARM7TDMI): their machines (lpc2xxx_machine.cpp, with the
// external memory controller and the SST39VF the LPC2220 board carries on it) and their model
// rows (lpc2xxx_models.cpp).
#pragma once
#include <memory>

#include "sim/cpu/chip_bus.h"
#include "sim/model/chip_model.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc21xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);  // LPC21xx/22xx
std::unique_ptr<Machine> makeLpc23xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);  // LPC23xx/24xx

ChipModel lpc2148Model();
ChipModel lpc2378Model();
ChipModel lpc2103Model();
ChipModel lpc2220Model();
// LPC2148 hardware with a part ID that no catalogue holds.
ChipModel unknownPartModel();

}  // namespace lpcsim
