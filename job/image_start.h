// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the image can start at all on the detected part: the core its first words are
// written for, and for a Cortex-M part its initial stack pointer and reset vector. Checked
// before the erase, so a wrong file leaves the chip's program as it was.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

struct ImagePlace;

// 0, or ERR_CHECK_WRONG_CORE, ERR_CHECK_STACK_OUTSIDE_RAM or ERR_CHECK_RESET_VECTOR with
// *address set to the word that fails (the stack pointer or reset vector; the first word for
// the core). The image must lie inside the part's flash (place.inside).
int checkImageStart(int partIndex, const QByteArray &image, const ImagePlace &place, uint32_t *address);
