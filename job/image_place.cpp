// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/image_place.h"

#include "parts/flash_map.h"
#include "parts/lpc_parts.h"

namespace {
constexpr uint32_t EXTERNAL_FLASH_START = 0x80000000;
}

ImagePlace placeOfImage(int partIndex, uint32_t imageBase, const QByteArray &image)
{
    ImagePlace place;
    if (GetPartFlashKiB(partIndex) == 0) {
        place.inside = imageBase == 0 || imageBase == EXTERNAL_FLASH_START;
        place.bankStart = imageBase;
        return place;
    }
    const uint32_t length = uint32_t(image.size());
    place.inside = FindFlashBank(partIndex, imageBase, length, &place.bank, &place.bankStart);
    if (!place.inside)
        return place;
    place.offset = imageBase - place.bankStart;
    place.firstSector = GetPartSectorAt(partIndex, place.offset);
    place.lastSector = GetPartSectorAt(partIndex, place.offset + (length ? length - 1 : 0));
    return place;
}
