// SPDX-License-Identifier: GPL-2.0-or-later
// Code read protection (CRP) of the simulated chip: the level the word at the model's CRP
// address selects. The boot ROM reads it at reset only (UM10139, UM10360, UM10800 25.5.3), so a
// chip takes a newly written level at its next reset.
#pragma once
#include <cstdint>

#include "sim/model/chip_model.h"

namespace lpcsim {

enum class CrpLevel { None, Crp1, Crp2, Crp3, NoIsp };

CrpLevel crpLevelOfWord(const ChipModel &model, uint32_t word);
const char *crpLevelName(CrpLevel level);  // "none", "CRP1", "CRP2", "CRP3", "NO_ISP"

// The word that selects level (none: the erased word).
uint32_t crpWordFor(CrpLevel level);

}  // namespace lpcsim
