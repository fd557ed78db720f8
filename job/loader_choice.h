// SPDX-License-Identifier: GPL-2.0-or-later
// The one rule that decides how a part that answered with the NXP ROM bootloader is programmed,
// fastest first: our RAM loader and the fast download where one fits the part; otherwise the
// ROM's own write commands; nothing (0x4000) only where neither can program the part.
#pragma once
#include <cstdint>

#include "loaders/loader_images.h"

enum class ProgramPath {
    None,       // no flash we can reach, or no room in RAM for any path
    RamLoader,  // downloadLoader, then fastDownload
    RomWrite,   // romWrite: W to a RAM buffer, then P and C per piece
};

ProgramPath programPathForPart(int partIndex);

// The loader for catalogue row partIndex, or nullptr when the rule above does not choose one.
const LoaderImage *loaderForPart(int partIndex);

// Where the ROM write path keeps one piece in RAM and how big the piece is: the largest copy
// size the part's C command takes that fits between the ROM's own RAM areas. copySize 0: none.
struct RomWriteBuffer {
    uint32_t address = 0;
    int copySize = 0;
};
RomWriteBuffer romWriteBufferForPart(int partIndex);
