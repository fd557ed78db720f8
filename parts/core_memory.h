// SPDX-License-Identifier: GPL-2.0-or-later
// What an image needs to start on a part: which core runs it and where its SRAM lies. The
// check stage holds an image's vector table against these before anything is erased.
// Depends on nothing else in the program.
#pragma once
#include <cstdint>

enum CpuCore {
    CORE_NONE = 0,
    CORE_ARM7TDMI,  // LPC21xx/22xx/23xx/24xx: the reset vector is an ARM instruction
    CORE_CORTEX_M,  // every other family: word 0 the initial SP, word 1 the reset handler
};

struct RamBlock {
    uint32_t start;
    uint32_t bytes;
};

constexpr int MAX_RAM_BLOCKS = 3;

CpuCore GetPartCore(int index);
// The part's SRAM blocks: the local block at the family's RAM start (localRamKiB), then, where
// the row's total is larger, the family's further blocks. The catalogue gives only the total,
// so each further block is taken as large as the whole rest: an image is never refused for a
// stack the part may well have. Returns how many were written (0 for row 0).
int GetPartRamBlocks(int index, RamBlock *blocks, int capacity);
