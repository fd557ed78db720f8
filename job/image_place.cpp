// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/image_place.h"

#include "parts/flash_map.h"
#include "parts/lpc_parts.h"

ImagePlace placeOfImage(int partIndex, uint32_t imageBase, const QByteArray &image)
{
    ImagePlace place;
    if (GetPartFlashKiB(partIndex) == 0) {
        const uint32_t external = GetPartExternalFlashStart(partIndex);
        place.inside = external != 0 && (imageBase == 0 || imageBase == external);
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
