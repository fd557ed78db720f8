#include "job/loader_choice.h"

#include "parts/lpc_parts.h"

namespace {

// The ARM loader keeps its code, its stacks (below 0x40002A10) and a 4 KiB block buffer in
// on-chip RAM; that needs 16 KiB. LPC2103/2109/2131/2141 have 8 KiB.
constexpr int ARM_LOADER_MIN_RAM_KIB = 16;

// The catalogue's RAM figure for the LPC2361/2362/2364 (34 KiB) counts the Ethernet, USB and
// RTC memories; their local SRAM at 0x40000000, where the loader runs, is 8 KiB.
bool hasSmallLocalRam(uint32_t partId)
{
    return partId == 0x1600F701 || partId == 0x1600FF22 || partId == 0x0603FB02
        || partId == 0x1600F902;
}

// Flashless LPC2xxx parts whose board carries the parallel NOR flash the ARM loader programs
// on external memory bank 0 (LPC2210 and LPC2220).
bool hasExternalFlash(uint32_t partId)
{
    return partId == 0x0301FF12 || partId == 0x0301FF32;
}

}  // namespace

const LoaderImage *loaderForPart(int partIndex)
{
    const bool flash = GetPartFlashKiB(partIndex) != 0;
    switch (GetPartFamily(partIndex)) {
    case FAMILY_LPC2XXX:
        if (GetPartRamKiB(partIndex) < ARM_LOADER_MIN_RAM_KIB
            || hasSmallLocalRam(lpcPartTable[partIndex].partId))
            return nullptr;
        if (!flash && !hasExternalFlash(lpcPartTable[partIndex].partId))
            return nullptr;
        return &armLoader;
    case FAMILY_LPC43XX:
    case FAMILY_LPC18XX:
        return flash ? &thumbLoader : nullptr;
    case FAMILY_LPC17XX:
        return loaderKnowsPart(lpc17Loader, lpcPartTable[partIndex].partId) ? &lpc17Loader : nullptr;
    case FAMILY_LPC11XX:
    case FAMILY_LPC13XX:
        return loaderKnowsPart(lpc11Loader, lpcPartTable[partIndex].partId) ? &lpc11Loader : nullptr;
    default:
        return nullptr;
    }
}
