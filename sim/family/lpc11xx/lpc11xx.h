// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC11xx (Cortex-M0) and LPC13xx (Cortex-M3) on the same SYSCON: their machines
// (lpc11xx_machine.cpp) and their model rows (lpc11xx_models.cpp).
#pragma once
#include <memory>

#include "sim/cpu/chip_bus.h"
#include "sim/model/chip_model.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc13xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);

ChipModel lpc1343Model();
ChipModel lpc1114Model();
ChipModel lpc1110Model();

}  // namespace lpcsim
