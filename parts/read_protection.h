// SPDX-License-Identifier: GPL-2.0-or-later
// Code read protection (CRP): the levels a word at the series' CRP address selects, read the
// same way from an image and from a chip's flash. Depends only on the family traits.
#pragma once
#include <cstdint>

enum CrpLevel {
    CRP_NONE = 0,  // any other word: no protection
    CRP_LEVEL1,    // 0x12345678: ISP reads refused, flash above sector 0 may still be updated
    CRP_LEVEL2,    // 0x87654321: ISP reads and writes refused, only a whole-flash erase
    CRP_LEVEL3,    // 0x43218765: the ISP entry pin is no longer sampled; no tool reaches ISP again
    CRP_NO_ISP,    // 0x4E697370: the ISP entry pin is no longer sampled (not a read protection)
};

constexpr uint32_t CRP1_WORD = 0x12345678;
constexpr uint32_t CRP2_WORD = 0x87654321;
constexpr uint32_t CRP3_WORD = 0x43218765;
constexpr uint32_t NO_ISP_WORD = 0x4E697370;

// The level word selects on the catalogue row partIndex. NO_ISP counts only where the series'
// boot ROM knows it; a part without a CRP word (or row 0) gives CRP_NONE.
CrpLevel crpLevelOfWord(int partIndex, uint32_t word);

// After a chip takes this level, ISP can no longer be entered through the entry pin while the
// chip holds valid code: no erase by any tool brings it back.
inline bool crpLocksIsp(CrpLevel level)
{
    return level == CRP_LEVEL3 || level == CRP_NO_ISP;
}

// "none", "CRP1", "CRP2", "CRP3", "NO_ISP".
const char *crpLevelName(CrpLevel level);
