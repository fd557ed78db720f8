// SPDX-License-Identifier: GPL-2.0-or-later
// Intel HEX text of memory read from a chip: 16 data bytes a record, an extended linear address
// record (type 04) wherever the upper 16 address bits change, the end-of-file record last.
// Depends on nothing above image/.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

struct MemoryPiece {
    uint32_t address;
    QByteArray bytes;
};

// Pieces in any order, not overlapping; lines end CR LF.
QByteArray intelHexText(const std::vector<MemoryPiece> &pieces);
