// SPDX-License-Identifier: GPL-2.0-or-later
// Runs code that the ISP "G" command started, on an emulated core with the peripherals the
// RAM loaders use. The caller drives it in slices from its own event loop.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "sim/cpu/chip_bus.h"

namespace lpcsim {

enum class RunState {
    WaitingForInput,  // the program polls its UART with nothing to read: feed bytes, run again
    Running,          // the slice's instruction budget ran out while the program made progress
    Restarted,        // the program left RAM (jump to 0 / core reset); bus.restarted() was called
    Faulted,          // undefined instruction, unmapped access, or spinning without progress
};

class CpuSession {
public:
    explicit CpuSession(ChipBus &bus);
    ~CpuSession();
    CpuSession(const CpuSession &) = delete;
    CpuSession &operator=(const CpuSession &) = delete;

    // Starts execution at address, in Thumb state when thumb is set ("G addr T").
    // Returns false with a reason when the core cannot start there.
    bool start(uint32_t address, bool thumb, std::string *error);
    RunState run(uint64_t instructionBudget);
    const std::string &faultText() const;
    // A byte arrived for the program's UART; flashBusy: while IAP erases or writes the flash.
    void byteArrived(bool flashBusy);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace lpcsim
