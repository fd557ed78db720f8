// Core kinds whose machines are not built yet: the start fails with a reason.
#include "sim/cpu/machines.h"
namespace lpcsim {
std::unique_ptr<Machine> makeLpc11xxMachine(ChipBus &, std::unique_ptr<Engine>) { return nullptr; }
std::unique_ptr<Machine> makeLpc8xxMachine(ChipBus &, std::unique_ptr<Engine>) { return nullptr; }
}  // namespace lpcsim
