// SPDX-License-Identifier: GPL-2.0-or-later
// The file a read of the chip's flash goes into.
#pragma once
#include <QString>
#include <vector>

#include "job/isp_thread.h"

// .hex (any case): Intel HEX; anything else: the raw bytes from the lowest address read, gaps
// between pieces filled with 0xFF. false with why when the file cannot be written (or the
// pieces lie too far apart for one raw file).
bool writeFlashFile(const QString &path, const std::vector<ISP_thread::FlashPiece> &pieces, QString *why);
