// SPDX-License-Identifier: GPL-2.0-or-later
#include "parts/core_memory.h"

#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

namespace {

// The SRAM beyond the local block, from the memory maps of the user manuals:
// - LPC214x: USB DMA RAM at 0x7FD00000 (UM10139 memory map);
// - LPC23xx/24xx: USB RAM at 0x7FD00000, Ethernet RAM at 0x7FE00000 (UM10211, UM10237);
// - LPC17xx: AHB SRAM bank 0 at 0x2007C000, bank 1 right behind it at 0x20080000 (UM10360
//   Table 3), so one block covers both;
// - LPC18xx/43xx: local SRAM 2 at 0x10080000 and the AHB SRAM at 0x20000000 (UM10430, UM10503);
// - LPC11Uxx: USB RAM at 0x20004000 (UM10462).
struct FurtherBlocks {
    int series;
    uint32_t starts[MAX_RAM_BLOCKS - 1];  // 0 ends the list
};

const FurtherBlocks furtherBlocks[] = {
    {SERIES_LPC21XX, {0x7FD00000, 0}},
    {SERIES_LPC23XX, {0x7FD00000, 0x7FE00000}},
    {SERIES_LPC17XX, {0x2007C000, 0}},
    {SERIES_LPC43XX, {0x10080000, 0x20000000}},
    {SERIES_LPC18XX, {0x10080000, 0x20000000}},
    {SERIES_LPC11XX, {0x20004000, 0}},
};

}  // namespace

CpuCore GetPartCore(int index)
{
    if (index <= 0 || index >= LPC_PART_ROWS)
        return CORE_NONE;
    return GetPartFamily(index) == FAMILY_LPC2XXX ? CORE_ARM7TDMI : CORE_CORTEX_M;
}

int GetPartRamBlocks(int index, RamBlock *blocks, int capacity)
{
    if (index <= 0 || index >= LPC_PART_ROWS || capacity <= 0)
        return 0;
    int count = 0;
    blocks[count++] = {GetPartTraits(index).ramStart, uint32_t(GetPartLocalRamKiB(index)) * 1024u};
    const int restKiB = GetPartRamKiB(index) - GetPartLocalRamKiB(index);
    if (restKiB <= 0)
        return count;
    for (const FurtherBlocks &row : furtherBlocks) {
        if (row.series != GetPartSeries(index))
            continue;
        for (const uint32_t start : row.starts) {
            if (start != 0 && count < capacity)
                blocks[count++] = {start, uint32_t(restKiB) * 1024u};
        }
    }
    return count;
}
