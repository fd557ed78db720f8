// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/read_protection.h"

#include <QDebug>

#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/image_words.h"
#include "job/isp_channel.h"
#include "job/isp_commands.h"

#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/lpc_parts.h"
#include "parts/read_protection.h"

namespace {

bool partHasCrp(int partIndex)
{
    return partIndex > 0 && GetPartFlashKiB(partIndex) > 0
           && GetPartTraits(partIndex).crpWordOffset != 0;
}

}  // namespace

// Unlock, then prepare and erase sectors 0..last of each bank the part has: bank B too, whose
// code the protection kept as unreadable as bank A's; a part with bank A only has no bank 1 to
// name.
int eraseProtectedChip(IspChannel &channel, int partIndex)
{
    channel.drain();
    if (!ispUnlock(channel).ok())
        return ERR_ISP_UNLOCK;
    const int last = GetPartSectorCount(partIndex) - 1;
    for (int bank = 0; bank < GetPartBankCount(partIndex); ++bank) {
        const IspSectors sectors = ispSectorsFor(partIndex, 0, last, bank);
        for (const bool erase : {false, true}) {
            const IspReply reply = erase ? ispErase(channel, sectors, ISP_TIMEOUTS.wholeEraseMs)
                                         : ispPrepare(channel, sectors);
            if (reply.ok())
                continue;
            if (reply.refusedForProtection()) {
                qDebug().noquote() << "code read protection: the chip refuses"
                                   << QByteArray::fromStdString(reply.command).trimmed()
                                   << "at its protection level; it cannot be erased through ISP";
                return ERR_DETECT_PROTECTED;
            }
            return erase ? ERR_ISP_ERASE : ERR_ISP_PREPARE;
        }
    }
    return JOB_OK;
}

int checkImageProtection(int partIndex, const QByteArray &image, const ImagePlace &place, bool allowLock,
                         int *imageCrp)
{
    if (!partHasCrp(partIndex))
        return JOB_OK;
    const uint32_t wordOffset = GetPartTraits(partIndex).crpWordOffset;
    // The word's place in the image; an image that does not reach it leaves the level to
    // whatever the flash holds there after the erase.
    const int64_t at = int64_t(wordOffset) - int64_t(place.offset);
    CrpLevel level = CRP_NONE;
    if (at >= 0 && at + 4 <= image.size())
        level = crpLevelOfWord(partIndex, imageWord(image, int(at)));
    *imageCrp = level;
    qDebug().noquote().nospace() << "image code read protection: " << crpLevelName(level) << " (word at 0x"
                                 << QString::number(place.bankStart + wordOffset, 16)
                                 << (at >= 0 && at + 4 <= image.size() ? ")" : ", not in the image)");
    if (crpLocksIsp(level) && !allowLock) {
        qDebug().noquote() << "the image would shut the chip's ISP entry for good; refused (ALLOW_LOCK=1 in"
                           << "[General] of setting.ini, or corvane-cli --allow-lock, writes it)";
        return ERR_CHECK_LOCKS_CHIP;
    }
    if (crpLocksIsp(level))
        qDebug().noquote() << "writing a" << crpLevelName(level) << "image as allowed: no tool can reprogram the chip afterwards";
    return JOB_OK;
}

bool chipRefusesCompare(IspChannel &channel, int partIndex)
{
    if (!partHasCrp(partIndex))
        return false;
    // Compare four bytes of the flash with themselves: changes nothing, and is refused at
    // every protection level an ISP session can run at (UM10139, UM10360, UM10800 Table 311).
    const uint32_t flashStart = GetPartTraits(partIndex).flashStart;
    return ispCompare(channel, flashStart, flashStart, 4).refusedForProtection();
}
