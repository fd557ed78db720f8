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

bool crpRefuses(CrpRule rule, CrpLevel level, ChipMemory &memory, const std::vector<uint32_t> &args)
{
    if (level == CrpLevel::None || level == CrpLevel::NoIsp)
        return false;
    const bool crp1 = level == CrpLevel::Crp1;
    switch (rule) {
    case CrpRule::Allowed:
        return false;
    case CrpRule::Refused:
        return true;
    case CrpRule::RamAboveFloor:
        return !crp1 || (!args.empty() && args[0] < memory.model().crp1WriteFloor);
    case CrpRule::NotSectorZero:
        return !crp1 || (!args.empty() && inSectorZero(memory, args[0]));
    case CrpRule::WholeBank:
        if (args.size() < 2)
            return false;
        return (crp1 ? args[0] == 0 : true) && !erasesWholeBank(memory, args);
    case CrpRule::PageErase: {
        if (!crp1)
            return true;
        const uint32_t pageBytes = memory.model().pageBytes;
        const FlashBank *bank = memory.bank(0);
        return !args.empty() && pageBytes && bank && args[0] * pageBytes < bank->sectorSize(0);
    }
    }
    return false;
}

}  // namespace lpcsim
