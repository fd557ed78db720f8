// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/read_protection.h"

namespace lpcsim {

namespace {
constexpr uint32_t kCrp1 = 0x12345678;
constexpr uint32_t kCrp2 = 0x87654321;
constexpr uint32_t kCrp3 = 0x43218765;
constexpr uint32_t kNoIsp = 0x4E697370;
}  // namespace

CrpLevel crpLevelOfWord(const ChipModel &model, uint32_t word)
{
    if (model.crpOffset == 0)
        return CrpLevel::None;
    switch (word) {
    case kCrp1: return CrpLevel::Crp1;
    case kCrp2: return CrpLevel::Crp2;
    case kCrp3: return CrpLevel::Crp3;
    case kNoIsp: return model.knowsNoIsp ? CrpLevel::NoIsp : CrpLevel::None;
    default: return CrpLevel::None;
    }
}

const char *crpLevelName(CrpLevel level)
{
    switch (level) {
    case CrpLevel::Crp1: return "CRP1";
    case CrpLevel::Crp2: return "CRP2";
    case CrpLevel::Crp3: return "CRP3";
    case CrpLevel::NoIsp: return "NO_ISP";
    case CrpLevel::None: break;
    }
    return "none";
}

uint32_t crpWordFor(CrpLevel level)
{
    switch (level) {
    case CrpLevel::Crp1: return kCrp1;
    case CrpLevel::Crp2: return kCrp2;
    case CrpLevel::Crp3: return kCrp3;
    case CrpLevel::NoIsp: return kNoIsp;
    case CrpLevel::None: break;
    }
    return 0xFFFFFFFF;
}

}  // namespace lpcsim
