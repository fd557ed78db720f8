// SPDX-License-Identifier: GPL-2.0-or-later
// The speeds the ROM bootloader is asked for with "B" (rom_speed.cpp), fastest first: those of
// NXP's list above syncBaud that the family's ROM takes and its clock makes (the crystal, on
// the ROMs that run their UART from it). Empty: the ROM stays at the sync speed.
#pragma once
#include <QList>
#include <functional>

class IspChannel;
struct FamilyTraits;

QList<qint32> romSpeedsFor(const FamilyTraits &traits, int crystalKHz, qint32 syncBaud);

// Asks the ROM for each speed in turn and confirms it with one exchange at that speed; the
// first that holds goes into *romBaud. After a failed confirmation restart() brings the chip
// back into its bootloader at syncBaud (its code ends the raise). 0, or restart's code.
int raiseRomSpeed(IspChannel &channel, const QList<qint32> &speeds, qint32 syncBaud,
                  const std::function<int()> &restart, qint32 *romBaud);
