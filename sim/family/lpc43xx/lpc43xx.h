// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC43xx and LPC18xx (Cortex-M4 and M3 around the same flash, ROM and clock unit): their
// machines (lpc43xx_machine.cpp, lpc43xx_clocks.cpp) and their model rows (lpc43xx_models.cpp).
#pragma once
#include <memory>

#include "sim/cpu/chip_bus.h"
#include "sim/model/chip_model.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc43xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc18xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);

ChipModel lpc4357Model();
ChipModel lpc1857Model();

}  // namespace lpcsim
