// SPDX-License-Identifier: GPL-2.0-or-later
// What a family's ROM bootloader lets the host read back of the flash while ISP runs.
// Depends on nothing else in the program.
#pragma once
#include <cstdint>

struct FlashReadback {
    // The ROM answers "S <address> <bytes>" with a CRC-32 of the memory (LPC8xx); otherwise
    // the flash is read with R.
    bool readCrcCommand;
    // Bytes at address 0 that show the boot ROM, not the flash, while ISP runs; the ROM's reads
    // (R, S, M) there do not see what was written.
    uint32_t bootWindowBytes;
};

// The row of an LpcFamily value; unknown families read back nothing special.
FlashReadback GetFlashReadback(int family);
