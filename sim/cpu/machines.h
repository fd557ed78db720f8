// SPDX-License-Identifier: GPL-2.0-or-later
// The family machines, built by Machine::create from the chip bus's core kind.
#pragma once
#include <memory>

#include "sim/cpu/machine.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc2xxxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc43xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc17xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc8xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);

}  // namespace lpcsim
