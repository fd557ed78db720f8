// SPDX-License-Identifier: GPL-2.0-or-later
// LZ4 for the framed fast download: a block goes compressed only when that makes it smaller
// and the loader can decode it in its own buffer.
#pragma once
#include <QByteArray>

// The LZ4 block for these bytes, or an empty array when the block is to go raw: compression
// does not make it smaller, or it would not decode in place in the buffer of a loader whose
// largest frame is frameBytes (checked with the loaders' own decoder).
QByteArray compressForLoader(const char *data, int length, int frameBytes);
