// SPDX-License-Identifier: GPL-2.0-or-later
#include "parts/flash_map.h"

#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

uint32_t GetPartBankBytes(int index)
{
    return GetPartSectorOffset(index, GetPartSectorCount(index));
}

int GetPartBankCount(int index)
{
    const uint32_t bankBytes = GetPartBankBytes(index);
    if (bankBytes == 0)
        return 0;
    const bool twoBankFamily = GetPartTraits(index).secondBankStart != 0;
    return twoBankFamily && uint64_t(GetPartFlashKiB(index)) * 1024 >= 2ull * bankBytes ? 2 : 1;
}

bool FindFlashBank(int index, uint32_t address, uint32_t length, int *bank, uint32_t *bankStart)
{
    const FamilyTraits &traits = GetPartTraits(index);
    const uint64_t bankBytes = GetPartBankBytes(index);
    const uint32_t starts[2] = {traits.flashStart, traits.secondBankStart};
    for (int b = 0; b < GetPartBankCount(index); ++b) {
        if (address >= starts[b] && uint64_t(address) + length <= starts[b] + bankBytes) {
            *bank = b;
            *bankStart = starts[b];
            return true;
        }
    }
    return false;
}

int GetPartSectorAt(int index, uint32_t offset)
{
    for (int sector = 0; sector < GetPartSectorCount(index); ++sector) {
        if (offset < GetPartSectorOffset(index, sector + 1))
            return sector;
    }
    return -1;
}

uint32_t GetPartSectorOffset(int index, int sector)
{
    const int32_t *sizes = lpcPartTable[index].sectorSizes;
    uint32_t offset = 0;
    for (int i = 0; i < sector && sizes && sizes[i] != 0; ++i)
        offset += uint32_t(sizes[i]);
    return offset;
}
