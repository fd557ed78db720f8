// SPDX-License-Identifier: GPL-2.0-or-later
#include "parts/read_protection.h"

#include "parts/family_traits.h"

CrpLevel crpLevelOfWord(int partIndex, uint32_t word)
{
    const FamilyTraits &traits = GetPartTraits(partIndex);
    if (traits.crpWordOffset == 0)
        return CRP_NONE;
    switch (word) {
    case CRP1_WORD:
        return CRP_LEVEL1;
    case CRP2_WORD:
        return CRP_LEVEL2;
    case CRP3_WORD:
        return CRP_LEVEL3;
    case NO_ISP_WORD:
        return traits.knowsNoIsp ? CRP_NO_ISP : CRP_NONE;
    default:
        return CRP_NONE;
    }
}

const char *crpLevelName(CrpLevel level)
{
    switch (level) {
    case CRP_LEVEL1:
        return "CRP1";
    case CRP_LEVEL2:
        return "CRP2";
    case CRP_LEVEL3:
        return "CRP3";
    case CRP_NO_ISP:
        return "NO_ISP";
    case CRP_NONE:
        break;
    }
    return "none";
}
