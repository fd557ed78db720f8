// SPDX-License-Identifier: GPL-2.0-or-later
#include "parts/family_traits.h"

#include "parts/lpc_parts.h"

namespace {

// Sources: the flash programming firmware chapters of UM10139/UM10161/UM10237 (LPC2xxx),
// UM10360 (LPC17xx), UM10398/UM10429/UM10462 (LPC11xx), UM10375 (LPC13xx), UM10800 (LPC8xx),
// UM10430/UM10503 (LPC18xx/43xx).
// - Checksum slot: ARM7 parts check the reserved vector at 0x14, Cortex-M parts vector 7.
// - ISP RAM ("RAM used by ISP command handler"): LPC2xxx 0x40000120-0x400001FF (UM10139,
//   UM10211), LPC17xx 0x10000118-0x100001FF (UM10360 32.3.2.7), LPC11xx/13xx
//   0x1000017C-0x1000025B (UM10398, UM10429 17.4.8, UM10375); LPC18xx/43xx 0x10080000-0x100801FF
//   in the second local SRAM (UM10503 6.4.5.7, UM10430); LPC8xx: its ISP stack grows down from
//   0x10000270, at most 540 bytes (UM10800 25.7.2.3).
// - Top of RAM: the flash commands' 32 bytes, and the ISP stack of at most 256 bytes below them
//   (the same sections; LPC18xx/43xx: which RAM block "RAM top" means is not said, the W block
//   is kept clear). UM10800 names no such use on LPC8xx, whose stack lies lower.
// - Write floor: LPC8xx allows W under CRP1 only above 0x10000300 (UM10800 Table 311), so the
//   host stays above it; on LPC18xx/43xx 0x10000000-0x100001FF is left free as common tools do.
// - Bank number: the LPC18xx/43xx ROM's prepare and erase commands take the flash bank after the
//   sector numbers, which count within the bank (UM10430, UM10503 ISP command list).
// - B: the fastest speed of the ROM's list its clock makes. The LPC21xx/22xx, LPC23xx/24xx and
//   LPC17xx ROMs list 9600 to 230400 (UM10139, UM10211/UM10237 and UM10360 "Set Baud Rate");
//   on the LPC23xx/24xx and LPC17xx the ISP clock of about 14.748 MHz divides to 230400
//   exactly, on the LPC21xx/22xx the crystal decides (the job works it out). The LPC11xx and
//   LPC13xx ROMs list up to 115200 (UM10398, UM10375 "Set Baud Rate"), as the LPC8xx's
//   (UM10800). The LPC43xx is kept at 115200, the speed it is known to take; LPC18xx's table
//   is not confirmed, so the ROM keeps the sync speed there.
// - Crystal: the LPC21xx/22xx ROM clocks its UART from the crystal given in the sync line
//   (UM10139, UM10114: the ISP baud rates depend on the crystal entered at synchronisation); the
//   LPC23xx/24xx ROM runs ISP on the internal RC oscillator through the PLL (about 14.748 MHz,
//   UM10211 and UM10237, footnote to the ISP baud rates), as do all the Cortex-M families.
// - CRP word: 0x1FC on the ARM7 parts (UM10139, UM10211, UM10237 "Code Read Protection"),
//   0x2FC on the Cortex-M parts (UM10360, UM10375, UM10398, UM10800 25.5.3; LPC18xx/43xx
//   UM10430/UM10503, there from the start of the bank the boot ROM starts). NO_ISP
//   (0x4E697370) is listed by UM10360, UM10375, UM10398 and UM10800 only.
// - N (read device serial number, four words): UM10360 Table 585 (LPC17xx), UM10503/UM10430
//   (LPC43xx/18xx), UM10398 "ReadUID" (LPC11xx), UM10800 Table 311 (LPC8xx). The LPC21xx/22xx/24xx
//   manuals do not list it and no LPC23xx ROM is confirmed to have it; for LPC13xx it is
//   unconfirmed too, so it is not asked there.
constexpr uint32_t TOP_RESERVED = 32 + 256;

const FamilyTraits familyTraits[] = {
    // series          flash       bank B      bank#   slot  data phase       RAM         ISP low     ISP high    top           floor       copy  B       xtal   RAM loader          CRP    NO_ISP  N
    {SERIES_NONE,      0,          0,          false,  0,    ISP_DATA_UU,     0,          0,          0,          0,            0,          0,    0,      false, RAM_LOADER_NONE,    0,     false, false},
    {SERIES_LPC21XX,   0,          0,          false,  0x14, ISP_DATA_UU,     0x40000000, 0x40000120, 0x40000200, TOP_RESERVED, 0x40000000, 256,  230400, true,  RAM_LOADER_ARM7,    0x1FC, false, false},
    {SERIES_LPC23XX,   0,          0,          false,  0x14, ISP_DATA_UU,     0x40000000, 0x40000120, 0x40000200, TOP_RESERVED, 0x40000000, 256,  230400, false, RAM_LOADER_ARM7,    0x1FC, false, false},
    {SERIES_LPC43XX,   0x1A000000, 0x1B000000, true,   0x1C, ISP_DATA_UU,     0x10000000, 0x10080000, 0x10080200, TOP_RESERVED, 0x10000200, 512,  115200, false, RAM_LOADER_LPC43XX, 0x2FC, false, true },
    {SERIES_LPC18XX,   0x1A000000, 0x1B000000, true,   0x1C, ISP_DATA_UU,     0x10000000, 0x10080000, 0x10080200, TOP_RESERVED, 0x10000200, 512,  0,      false, RAM_LOADER_LPC43XX, 0x2FC, false, true },
    {SERIES_LPC17XX,   0,          0,          false,  0x1C, ISP_DATA_UU,     0x10000000, 0x10000118, 0x10000200, TOP_RESERVED, 0x10000000, 256,  230400, false, RAM_LOADER_LPC17XX, 0x2FC, true,  true },
    {SERIES_LPC13XX,   0,          0,          false,  0x1C, ISP_DATA_UU,     0x10000000, 0x1000017C, 0x1000025C, TOP_RESERVED, 0x10000000, 256,  115200, false, RAM_LOADER_LPC11XX, 0x2FC, true,  false},
    {SERIES_LPC11XX,   0,          0,          false,  0x1C, ISP_DATA_UU,     0x10000000, 0x1000017C, 0x1000025C, TOP_RESERVED, 0x10000000, 256,  115200, false, RAM_LOADER_LPC11XX, 0x2FC, true,  true },
    {SERIES_LPC8XX,    0,          0,          false,  0x1C, ISP_DATA_BINARY, 0x10000000, 0x10000054, 0x10000270, 0,            0x10000300, 64,   115200, false, RAM_LOADER_NONE,    0x2FC, true,  true },
};

}  // namespace

const FamilyTraits &GetPartTraits(int index)
{
    const int series = index > 0 && index < LPC_PART_ROWS ? GetPartSeries(index) : SERIES_NONE;
    for (const FamilyTraits &traits : familyTraits) {
        if (traits.series == series)
            return traits;
    }
    return familyTraits[0];
}
