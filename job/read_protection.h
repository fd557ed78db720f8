// SPDX-License-Identifier: GPL-2.0-or-later
// Code read protection (CRP) in the job: the level an image would give the chip, whether a chip
// is already protected, and erasing a CRP1/CRP2 chip completely. What follows an erase (the
// restart and the second detection) is the job driver's.
#pragma once
#include <QByteArray>

class IspChannel;
struct ImagePlace;

// Check stage, ROM bootloader images in on-chip flash of part partIndex: reads the CRP word when
// the image covers the family's CRP address and stores the level in *imageCrp (untouched for a
// part without CRP). 0x5006 for CRP3 or NO_ISP unless allowLock; nothing has been erased then.
int checkImageProtection(int partIndex, const QByteArray &image, const ImagePlace &place, bool allowLock,
                         int *imageCrp);

// Detection, after the part is known: asks the ROM for a Compare, which every protected chip
// refuses with CODE_READ_PROTECTION_ENABLED (19). True for a protected chip; a chip whose
// answer is anything else counts as open, as does a part without CRP.
bool chipRefusesCompare(IspChannel &channel, int partIndex);

// For a chip detection found protected: unlock, prepare and erase every sector (all banks),
// which CRP1 and CRP2 allow. 0, or the failing step's code; 0x2006 when the chip refuses the
// erase for its protection level. The protection stays until the chip restarts.
int eraseProtectedChip(IspChannel &channel, int partIndex);
