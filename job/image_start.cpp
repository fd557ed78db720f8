// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/image_start.h"

#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/image_words.h"
#include "parts/core_memory.h"
#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/lpc_parts.h"

namespace {

// The ARM7TDMI takes its reset vector as an instruction at address 0 (ARM ARM A2.6), and every
// LPC2xxx toolchain puts there either B (cond AL: 0xEAxxxxxx) or LDR PC, [PC, #+/-imm]
// (0xE59FFxxx / 0xE51FFxxx). As a Cortex-M initial stack pointer either would point into the
// system area at 0xE0000000 and up, which no part has RAM in.
bool isArmResetInstruction(uint32_t word)
{
    return (word & 0xFF000000u) == 0xEA000000u || (word & 0xFF7FF000u) == 0xE51FF000u;
}

bool inRam(int partIndex, uint32_t sp)
{
    RamBlock blocks[MAX_RAM_BLOCKS];
    const int count = GetPartRamBlocks(partIndex, blocks, MAX_RAM_BLOCKS);
    // A full descending stack: the first push goes below the initial value, so the top of a
    // block (one past its last byte) is the usual, and valid, value.
    for (int i = 0; i < count; ++i) {
        if (sp > blocks[i].start && uint64_t(sp) <= uint64_t(blocks[i].start) + blocks[i].bytes)
            return true;
    }
    return false;
}

// Code in the part's flash, or in the boot shadow at 0 that the LPC18xx/43xx map over the
// flash bank they boot from (UM10503 "Memory shadowing"). A part whose flash is on the board
// (no on-chip flash) cannot be judged.
bool inFlash(int partIndex, uint32_t address)
{
    if (GetPartBankBytes(partIndex) == 0)
        return true;
    int bank = 0;
    uint32_t bankStart = 0;
    if (FindFlashBank(partIndex, address, 2, &bank, &bankStart))
        return true;
    return GetPartTraits(partIndex).flashStart != 0 && address < GetPartBankBytes(partIndex);
}

}  // namespace

int checkImageStart(int partIndex, const QByteArray &image, const ImagePlace &place, uint32_t *address)
{
    if (image.size() < 8)
        return JOB_OK;
    const uint32_t first = imageWord(image, 0);
    const uint32_t reset = imageWord(image, 4);
    const bool armCode = isArmResetInstruction(first);
    *address = first;
    switch (GetPartCore(partIndex)) {
    case CORE_NONE:
        return JOB_OK;
    case CORE_ARM7TDMI:
        // At the flash start the ROM jumps to word 0 as ARM code. Further up (the application of
        // a boot loader) the start is the loader's business; a Cortex-M vector table there is
        // still plainly the wrong core.
        if (place.atFlashStart())
            return armCode ? JOB_OK : ERR_CHECK_WRONG_CORE;
        return !armCode && (reset & 1u) != 0 && inRam(partIndex, first) ? ERR_CHECK_WRONG_CORE : JOB_OK;
    case CORE_CORTEX_M:
        break;
    }
    if (armCode)
        return ERR_CHECK_WRONG_CORE;
    // Above the flash start the first words need not be a vector table at all; they are judged
    // only when the second looks like a Thumb entry point in the flash, as a vector table's
    // does (a boot loader's application keeps its own table at its start).
    if (!place.atFlashStart() && !((reset & 1u) != 0 && inFlash(partIndex, reset & ~1u)))
        return JOB_OK;
    if (!inRam(partIndex, first))
        return ERR_CHECK_STACK_OUTSIDE_RAM;
    *address = reset;
    // The Cortex-M core runs only Thumb code: a reset vector with bit 0 clear faults at once
    // (ARMv7-M ARM B1.5.5, ARMv6-M ARM B1.5.5).
    if ((reset & 1u) == 0 || !inFlash(partIndex, reset & ~1u))
        return ERR_CHECK_RESET_VECTOR;
    return JOB_OK;
}
