// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC8xx (Cortex-M0+): its machine (lpc8xx_machine.cpp, with the USART and switch matrix)
// and its model row (lpc8xx_models.cpp).
#pragma once
#include <memory>

#include "sim/cpu/chip_bus.h"
#include "sim/model/chip_model.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc8xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);

ChipModel lpc812Model();

}  // namespace lpcsim
