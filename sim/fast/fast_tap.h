// SPDX-License-Identifier: GPL-2.0-or-later
// Watches the fast download between the host and a RAM loader running on the emulated core:
// logs each command and block for the report, numbers the blocks, and injects the fast-download
// faults into the byte stream (a header made to point outside the flash, a data byte flipped so
// the loader's CRC fails) or into the IAP copy of a given block.
#pragma once
#include <cstdint>

#include "sim/fault/fault_plan.h"
#include "sim/report/report.h"

namespace lpcsim {

class FastTap {
public:
    FastTap(FaultPlan &faults, Report &report) : faults_(faults), report_(report) {}

    void reset();                    // a new program started
    uint8_t hostByte(uint8_t byte);  // returns the byte the loader gets
    void chipByte(uint8_t byte);
    bool endSeen() const { return endSeen_; }
    // Non-zero: the IAP status the current block's copy must fail with.
    uint32_t iapFault();

private:
    enum class State { Command, Header, HeaderAnswer, Data, DataAnswer, Speed, SpeedAnswer,
                       SpeedConfirm, SpeedConfirmAnswer, Crc, CrcAnswer };

    FaultPlan &faults_;
    Report &report_;
    State state_ = State::Command;
    uint8_t header_[8] = {};  // a block header's bytes, the speed's four or a CRC range's eight
    int headerCount_ = 0;
    uint32_t dataRemaining_ = 0;
    uint32_t dataSeen_ = 0;
    int block_ = 0;
    bool blockDone_ = true;
    int rangeForced_ = 0;
    bool forceRange_ = false;
    bool iapUsed_ = false;
    bool endSeen_ = false;
};

}  // namespace lpcsim
