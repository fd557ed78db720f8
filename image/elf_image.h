// SPDX-License-Identifier: GPL-2.0-or-later
// An ELF executable turned into one binary image: the bytes of its loadable segments at their
// physical (load) addresses, so initialised data lands where the linker put its load image in
// flash, not at its run address in RAM. Gaps between segments are erased flash (0xFF); bytes a
// segment has only in memory (.bss) are not part of the image.
// Depends on nothing above image/.
#pragma once
#include <QByteArray>
#include <cstdint>

// 0, or a code of the file group (job/error_codes.h, repeated in image_file.h).
int loadElfImage(const QByteArray &file, QByteArray *image, uint32_t *base);
