// SPDX-License-Identifier: GPL-2.0-or-later
// The engine models an ARM926 (ARMv5TE) for the ARM7TDMI (ARMv4T) of the LPC2xxx. These checks
// find the instructions and state changes a real ARM7TDMI would not carry out.
#pragma once
#include <cstdint>

namespace lpcsim {

// Name of an ARMv5-or-later (or coprocessor) instruction, nullptr when ARMv4T has it.
// For 32-bit Thumb pairs (BL/BLX prefix + suffix) second is the second halfword.
const char *notOnArmv4t(uint32_t instruction, bool thumb, uint16_t second = 0);

// True for loads into the PC (LDR pc, LDM with pc, POP {pc}): on ARMv5 they change the
// instruction set from bit 0 of the loaded value; on ARMv4T they never do.
bool loadsPc(uint32_t instruction, bool thumb);

}  // namespace lpcsim
