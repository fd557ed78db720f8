// SPDX-License-Identifier: GPL-2.0-or-later
// The boot ROM's in-application programming commands: the command table the program passes
// in r0 and the result table it gets back in r1, with the flash work done by the chip bus.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "sim/cpu/chip_bus.h"

namespace lpcsim {

enum IapStatus : uint32_t {
    CMD_SUCCESS = 0,
    INVALID_COMMAND = 1,
    COMPARE_ERROR = 10,
};

enum IapCommand : uint32_t {
    IAP_INIT = 49, IAP_PREPARE = 50, IAP_COPY = 51, IAP_ERASE = 52, IAP_BLANK_CHECK = 53,
    IAP_PART_ID = 54, IAP_BOOT_VERSION = 55, IAP_COMPARE = 56, IAP_REINVOKE_ISP = 57, IAP_UID = 58,
};

struct IapTables {
    uint32_t command[6] = {};
    uint32_t result[5] = {};
    unsigned resultWords = 1;  // how many result words the command writes back
};

// Reads size bytes at address the way the core sees them; false when unmapped.
using CoreView = std::function<bool(uint32_t address, uint8_t *out, uint32_t size)>;

// Runs the command in tables.command and fills tables.result. Returns a line for the report.
// IAP_REINVOKE_ISP is left to the caller (it does not return to the program).
std::string runIapCommand(ChipBus &bus, IapTables &tables, const CoreView &view);

bool iapChangesFlash(uint32_t command);

}  // namespace lpcsim
