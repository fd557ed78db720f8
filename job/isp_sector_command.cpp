// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_sector_command.h"

#include <cstdio>

#include "parts/family_traits.h"

void formatSectorCommand(char *out, size_t size, char letter, int firstSector, int lastSector, int bank,
                         int partIndex)
{
    if (GetPartTraits(partIndex).bankArgument)
        snprintf(out, size, "%c %d %d %d\r\n", letter, firstSector, lastSector, bank);
    else
        snprintf(out, size, "%c %d %d\r\n", letter, firstSector, lastSector);
}
