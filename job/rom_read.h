// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the flash through the ROM bootloader's R command, shared by the verification and the
// read-out of a chip.
#pragma once
#include <cstdint>

#include "parts/family_traits.h"

class IspChannel;

// "R <address> <length>" and its data phase (UU lines with a checksum every 20 lines, answered
// OK or RESEND; or the bytes themselves on the LPC8xx) into out. length: a multiple of 4.
// false when the ROM refuses the command or the data do not come whole.
bool romReadFlash(IspChannel &channel, IspDataPhase phase, uint32_t address, int length, char *out);
