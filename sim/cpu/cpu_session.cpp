// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/cpu_session.h"

#include "sim/cpu/machine.h"

namespace lpcsim {

struct CpuSession::Impl {
    explicit Impl(ChipBus &bus) : bus(bus) {}
    ChipBus &bus;
    std::unique_ptr<Machine> machine;
    std::string fault;
};

CpuSession::CpuSession(ChipBus &bus) : impl(std::make_unique<Impl>(bus)) {}

CpuSession::~CpuSession() = default;

bool CpuSession::start(uint32_t address, bool thumb, std::string *error)
{
    std::string reason;
    // A fresh engine per start: nothing translated from earlier code survives a new download.
    impl->machine = Machine::create(impl->bus, &reason);
    if (impl->machine && impl->machine->start(address, thumb, &reason)) {
        impl->fault.clear();
        return true;
    }
    impl->machine.reset();
    impl->fault = reason;
    if (error)
        *error = reason;
    return false;
}

RunState CpuSession::run(uint64_t instructionBudget)
{
    if (!impl->machine) {
        if (impl->fault.empty())
            impl->fault = "the core was not started";
        return RunState::Faulted;
    }
    return impl->machine->run(instructionBudget);
}

void CpuSession::byteArrived(bool flashBusy)
{
    if (impl->machine)
        impl->machine->serviceDma(flashBusy);
}

const std::string &CpuSession::faultText() const
{
    return impl->machine ? impl->machine->faultText() : impl->fault;
}

}  // namespace lpcsim
