// SPDX-License-Identifier: GPL-2.0-or-later
// The chip side of the fast download as the new boot runs it: command bytes, 7-byte block
// headers with offsets relative to the image start, CRC-16 guarded data written into the
// selected flash bank and compared, and FAST_END.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/fault/fault_plan.h"
#include "sim/model/chip_memory.h"
#include "sim/model/chip_uart.h"
#include "sim/report/report.h"

namespace lpcsim {

class FastReceiver {
public:
    FastReceiver(ChipMemory &memory, ChipUart &uart, FaultPlan &faults, Report &report,
                 const uint8_t *testMark);

    void start();             // a fresh protocol: bank A, nothing written
    void receive(uint8_t byte);
    bool ended() const { return ended_; }
    uint32_t bank() const { return bank_; }
    uint32_t highestWritten() const { return highestWritten_; }  // end offset of the data written

private:
    enum class State { Command, Header, Data };

    void header();
    void block();

    ChipMemory &memory_;
    ChipUart &uart_;
    FaultPlan &faults_;
    Report &report_;
    const uint8_t *testMark_;
    State state_ = State::Command;
    std::vector<uint8_t> buffer_;
    uint32_t offset_ = 0;
    uint32_t length_ = 0;  // data bytes plus the two CRC bytes
    uint32_t bank_ = 0;
    uint32_t highestWritten_ = 0;
    int block_ = 0;
    bool blockDone_ = true;
    int rangeForced_ = 0;
    bool ended_ = false;
};

}  // namespace lpcsim
