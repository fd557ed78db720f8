// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC17xx (Cortex-M3): its machine (lpc17xx_machine.cpp, on the system control and pin
// blocks it shares with the LPC23xx) and its model row (lpc17xx_models.cpp).
#pragma once
#include <memory>

#include "sim/cpu/chip_bus.h"
#include "sim/model/chip_model.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc17xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);

ChipModel lpc1768Model();

}  // namespace lpcsim
