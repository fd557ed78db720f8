// SPDX-License-Identifier: GPL-2.0-or-later
// A raw binary image: the file's bytes, placed at the address the operator gives.
// Depends on nothing above image/.
#pragma once
#include <QByteArray>
#include <cstdint>

// 0, or a code of the file group (image_file.h). hasAddress false: no address was given.
int loadRawImage(const QByteArray &file, bool hasAddress, uint32_t address, QByteArray *image, uint32_t *base);

// Whether the bytes are an ELF file or Intel HEX text rather than a raw image.
bool looksLikeElf(const QByteArray &file);
bool looksLikeIntelHex(const QByteArray &file);
