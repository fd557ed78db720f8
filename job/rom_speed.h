// SPDX-License-Identifier: GPL-2.0-or-later
// The speeds the ROM bootloader is asked for with "B" (rom_speed.cpp), fastest first: those of
// NXP's list above syncBaud that the family's ROM takes and its clock makes (the crystal, on
// the ROMs that run their UART from it). Empty: the ROM stays at the sync speed.
#pragma once
#include <QList>

struct FamilyTraits;

QList<qint32> romSpeedsFor(const FamilyTraits &traits, int crystalKHz, qint32 syncBaud);
