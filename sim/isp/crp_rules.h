// SPDX-License-Identifier: GPL-2.0-or-later
// The ISP commands a protected chip's ROM refuses with CODE_READ_PROTECTION_ENABLED (19), after
// the manuals' tables of commands allowed per CRP level (UM10800 Table 311, UM10398 and UM10360
// "ISP commands allowed for different CRP levels", UM10139/UM10211 "Code Read Protection") and
// the LPC8xx read CRC's own table (UM10800 Table 328). Each command's row in the ROM's table
// (sim/isp/rom_bootloader.cpp) names its rule.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/model/chip_memory.h"
#include "sim/model/read_protection.h"

namespace lpcsim {

enum class CrpRule {
    Allowed,        // at both levels
    Refused,        // at every level
    RamAboveFloor,  // CRP1: RAM above the ROM's own area only (the model's crp1WriteFloor); CRP2: none
    NotSectorZero,  // CRP1: not into sector 0; CRP2: none
    WholeBank,      // CRP1: sector 0 only with all the others; CRP2: all sectors only
    PageErase,      // as WholeBank, page by page: CRP1 no page of sector 0; CRP2: none
};

// level: what the ROM enforces in this ISP session (None, Crp1 or Crp2 rules; a CRP3 chip
// that entered ISP for want of valid code is given Crp3 and keeps the CRP2 rules). args: the
// command's numbers as parsed (G: the address only). Arguments the command itself would refuse
// are left to it.
bool crpRefuses(CrpRule rule, CrpLevel level, ChipMemory &memory, const std::vector<uint32_t> &args);

}  // namespace lpcsim
