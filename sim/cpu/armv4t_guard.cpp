// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/armv4t_guard.h"

namespace lpcsim {

namespace {

const char *armNotOnV4t(uint32_t i)
{
    if ((i >> 28) == 0xF) {
        if ((i & 0x0E000000) == 0x0A000000)
            return "BLX (immediate)";
        return "unconditional instruction (ARMv5: PLD and others)";
    }
    if ((i & 0x0FFFFFF0) == 0x012FFF30)
        return "BLX (register)";
    if ((i & 0x0FFF0FF0) == 0x016F0F10)
        return "CLZ";
    if ((i & 0x0F900FF0) == 0x01000050)
        return "QADD/QSUB/QDADD/QDSUB";
    if ((i & 0x0FF000F0) == 0x01200070)
        return "BKPT";
    if ((i & 0x0F900090) == 0x01000080)
        return "signed halfword multiply (SMLAxy and others)";
    if ((i & 0x0E1000D0) == 0x000000D0 && (i & 0x0E0000F0) != 0x00000090)
        return "LDRD/STRD";
    if ((i & 0x0C000000) == 0x0C000000 && (i & 0x0F000000) != 0x0F000000)
        return "coprocessor instruction (the LPC2xxx has no coprocessor)";
    return nullptr;
}

const char *thumbNotOnV4t(uint16_t h, uint16_t second)
{
    if ((h & 0xFF87) == 0x4780)
        return "BLX (register)";
    if ((h & 0xFF00) == 0xBE00)
        return "BKPT";
    if ((h & 0xF800) == 0xF000 && (second & 0xF800) == 0xE800)
        return "BLX (immediate)";
    return nullptr;
}

}  // namespace

const char *notOnArmv4t(uint32_t instruction, bool thumb, uint16_t second)
{
    return thumb ? thumbNotOnV4t(uint16_t(instruction), second) : armNotOnV4t(instruction);
}

bool loadsPc(uint32_t i, bool thumb)
{
    if (thumb)
        return (i & 0xFF00) == 0xBD00;  // POP {..., pc}
    if ((i >> 28) == 0xF)
        return false;
    const bool ldrPc = (i & 0x0C50F000) == 0x0410F000;   // LDR pc, [...] (word)
    const bool ldmPc = (i & 0x0E108000) == 0x08108000;   // LDM ..., {..., pc}
    return ldrPc || ldmPc;
}

}  // namespace lpcsim
