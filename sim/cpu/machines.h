// SPDX-License-Identifier: GPL-2.0-or-later
// The family machines; a chip model's row names the one its family runs on.
#pragma once
#include <memory>

#include "sim/cpu/chip_bus.h"

namespace lpcsim {

std::unique_ptr<Machine> makeLpc21xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);  // LPC21xx/22xx
std::unique_ptr<Machine> makeLpc23xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);  // LPC23xx/24xx
std::unique_ptr<Machine> makeLpc43xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc18xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc17xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc13xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);
std::unique_ptr<Machine> makeLpc8xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine);

}  // namespace lpcsim
