// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/loader_choice.h"

#include <algorithm>

#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

namespace {

// The SRAM block that W writes to and the loaders run in, after the catalogue's local RAM.
uint64_t localRamEnd(int partIndex)
{
    return GetPartTraits(partIndex).ramStart + uint64_t(GetPartLocalRamKiB(partIndex)) * 1024;
}

// The loader's image, .bss and stack (as linked) lie from the write floor up, clear of the
// ROM's ISP variables, and below its ISP stack and the flash commands' bytes at the top of the
// part's local SRAM.
bool loaderFitsRam(const LoaderImage &loader, int partIndex)
{
    const FamilyTraits &traits = GetPartTraits(partIndex);
    return loader.writeAddress >= traits.writeFloor
        && (loader.writeAddress >= traits.ispHigh || loader.ramEnd <= traits.ispLow)
        && loader.ramEnd + uint64_t(traits.topReserved) <= localRamEnd(partIndex);
}

const LoaderImage *fittingLoader(int partIndex)
{
    const LoaderImage *loader = carriedLoader(GetPartTraits(partIndex).ramLoader);
    if (!loader || !loaderFitsRam(*loader, partIndex))
        return nullptr;
    if (!loader->servesPart(lpcPartTable[partIndex].partId))
        return nullptr;
    if (GetPartFlashKiB(partIndex) == 0 && GetPartExternalFlashStart(partIndex) == 0)
        return nullptr;
    return loader;
}

// The copy sizes of the C command, largest first; each family takes those from its minimum up
// to the row's largest copy size (4096 at most: the LPC2104-2294 ROMs also take 8192, which
// saves nothing worth a second RAM layout).
constexpr int COPY_SIZES[] = {4096, 1024, 512, 256, 128, 64};

}  // namespace

RomWriteBuffer romWriteBufferForPart(int partIndex)
{
    const FamilyTraits &traits = GetPartTraits(partIndex);
    if (GetPartFlashKiB(partIndex) == 0 || traits.minCopySize == 0)
        return {};
    const uint64_t blockEnd = localRamEnd(partIndex);
    if (blockEnd < traits.ramStart + uint64_t(traits.topReserved))
        return {};
    const uint32_t freeEnd = uint32_t(blockEnd - traits.topReserved);
    const uint32_t floor = std::max(traits.ramStart, traits.writeFloor);
    // The two free gaps from the floor up: below the ROM's variables and between them and the
    // reserved top (where the variables lie in another block, the first is the whole span).
    const uint32_t gaps[2][2] = {{floor, std::min(traits.ispLow, freeEnd)},
                                 {std::max(floor, traits.ispHigh), freeEnd}};
    for (int size : COPY_SIZES) {
        if (size > lpcPartTable[partIndex].maxCopySize || size < traits.minCopySize)
            continue;
        for (const auto &gap : gaps) {
            if (gap[1] > gap[0] && gap[1] - gap[0] >= uint32_t(size))
                return {gap[0], size};
        }
    }
    return {};
}

const LoaderImage *loaderForPart(int partIndex)
{
    return programPathForPart(partIndex) == ProgramPath::RamLoader ? fittingLoader(partIndex) : nullptr;
}

ProgramPath programPathForPart(int partIndex)
{
    if (fittingLoader(partIndex))
        return ProgramPath::RamLoader;
    if (romWriteBufferForPart(partIndex).copySize != 0)
        return ProgramPath::RomWrite;
    return ProgramPath::None;
}
