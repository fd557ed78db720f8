// SPDX-License-Identifier: GPL-2.0-or-later
// Code read protection (CRP) in the job: the level an image would give the chip, a chip that is
// already protected, and bringing a CRP1/CRP2 chip back by erasing all of its flash.
#pragma once

class ISP_thread;
struct ImagePlace;

// Check stage, ROM bootloader images in on-chip flash: reads the CRP word when the image covers
// the family's CRP address and records the level in job.imageCrp. 0x5006 for CRP3 or NO_ISP
// unless job.allowLock; nothing has been erased then.
int checkImageProtection(ISP_thread &job, const ImagePlace &place);

// Detection, after the part is known: asks the ROM for a Compare, which every protected chip
// refuses with CODE_READ_PROTECTION_ENABLED (19), and sets job.chipProtected. 0x2006 for a
// protected chip unless job.unlockErase. A chip whose answer is anything else counts as open.
int probeReadProtection(ISP_thread &job);

// For a chip detection found protected: unlock, prepare and erase every sector (all banks),
// which CRP1 and CRP2 allow; restart the chip into its bootloader through the link (close and
// open, with the reset sequences) and detect it again. 0, or the failing step's code; 0x2006
// when the chip refuses the erase or still reports protection afterwards, and on the network
// link, which cannot restart the chip (it is erased then; the next job finds it blank).
int unlockProtectedChip(ISP_thread &job);
