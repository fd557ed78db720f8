// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/isp/crp_rules.h"

namespace lpcsim {

namespace {

// The flash address lies in sector 0 of a bank.
bool inSectorZero(ChipMemory &memory, uint32_t address)
{
    FlashBank *bank = memory.bankAt(address, 1);
    return bank && bank->sectorCount() > 0 && address - bank->base() < bank->sectorSize(0);
}

// E first last [bank] covers every sector of the bank.
bool erasesWholeBank(ChipMemory &memory, const std::vector<uint32_t> &args)
{
    FlashBank *bank = memory.bank(memory.model().bankArgument && args.size() > 2 ? args[2] : 0);
    return bank && args[0] == 0 && args[1] + 1 == bank->sectorCount();
}

}  // namespace

bool crpRefuses(CrpLevel level, ChipMemory &memory, char letter, const std::vector<uint32_t> &args)
{
    if (level == CrpLevel::None || level == CrpLevel::NoIsp)
        return false;
    const bool crp1 = level == CrpLevel::Crp1;
    switch (letter) {
    case 'R':  // no reading, comparing, blank checking or running code at any level
    case 'M':
    case 'I':
    case 'G':
        return true;
    case 'W':  // CRP1: RAM above the ROM's own area only; CRP2: none
        return !crp1 || (!args.empty() && args[0] < memory.model().crp1WriteFloor);
    case 'C':  // CRP1: not into sector 0; CRP2: none
        return !crp1 || (!args.empty() && inSectorZero(memory, args[0]));
    case 'E':  // CRP1: sector 0 only with all the others; CRP2: all sectors only
        if (args.size() < 2)
            return false;
        return (crp1 ? args[0] == 0 : true) && !erasesWholeBank(memory, args);
    case 'X': {  // LPC8xx page erase, as E (unconfirmed: Table 311 does not list it)
        if (!crp1)
            return true;
        const uint32_t pageBytes = memory.model().pageBytes;
        const FlashBank *bank = memory.bank(0);
        return !args.empty() && pageBytes && bank && args[0] * pageBytes < bank->sectorSize(0);
    }
    case 'S':  // LPC8xx read CRC: "blocked when code read protection is enabled" (UM10800
               // Table 328, UM11029 Table 33); LPC18xx/43xx boot bank selection: allowed
               // (unconfirmed)
        return memory.model().readCrc;
    default:  // U, A, B, P, J, K, N: allowed at both levels
        return false;
    }
}

}  // namespace lpcsim
