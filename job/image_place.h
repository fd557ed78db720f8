// SPDX-License-Identifier: GPL-2.0-or-later
// Where the job's image lands in the detected part's flash: which bank, at which offset, over
// which sectors. Worked out afresh from the part and the image by each stage that needs it.
#pragma once
#include <QByteArray>
#include <cstdint>

struct ImagePlace {
    bool inside = false;      // the whole image lies in one bank of the part's flash
    int bank = 0;             // 0 = A (the only bank of one-bank parts), 1 = B
    uint32_t bankStart = 0;   // address of the bank's first byte
    uint32_t offset = 0;      // the image's first byte, from the bank start
    int firstSector = 0;      // sectors the image covers, within its bank
    int lastSector = 0;

    // At the start of the flash (or of a bank): the image holds the vector table, and the
    // whole flash (bank) is erased before it is written.
    bool atFlashStart() const { return offset == 0; }
};

// partIndex's catalogue row, imageBase and the image's length. Parts without on-chip flash
// whose loader writes a NOR flash on the board take images at the catalogue's external flash
// start (or at 0, read as relative to it).
ImagePlace placeOfImage(int partIndex, uint32_t imageBase, const QByteArray &image);
