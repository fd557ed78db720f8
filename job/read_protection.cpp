// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/read_protection.h"

#include <QDebug>

#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/image_words.h"
#include "job/isp_commands.h"
#include "job/isp_thread.h"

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

// Unlock, then prepare and erase sectors 0..last of each bank the part has: bank B too, whose
// code the protection kept as unreadable as bank A's; a part with bank A only has no bank 1 to
// name. 0x2006 when the ROM refuses for the chip's protection level.
int eraseEverySector(ISP_thread &job)
{
    job.channel.drain();
    if (!ispUnlock(job.channel).ok())
        return ERR_ISP_UNLOCK;
    const int last = GetPartSectorCount(job.partIndex) - 1;
    for (int bank = 0; bank < GetPartBankCount(job.partIndex); ++bank) {
        const IspSectors sectors = ispSectorsFor(job.partIndex, 0, last, bank);
        for (const bool erase : {false, true}) {
            const IspReply reply = erase ? ispErase(job.channel, sectors, ISP_TIMEOUTS.wholeEraseMs)
                                         : ispPrepare(job.channel, sectors);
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

}  // namespace

int checkImageProtection(ISP_thread &job, const ImagePlace &place)
{
    if (!partHasCrp(job.partIndex))
        return JOB_OK;
    const uint32_t wordOffset = GetPartTraits(job.partIndex).crpWordOffset;
    // The word's place in the image; an image that does not reach it leaves the level to
    // whatever the flash holds there after the erase.
    const int64_t at = int64_t(wordOffset) - int64_t(place.offset);
    CrpLevel level = CRP_NONE;
    if (at >= 0 && at + 4 <= job.image.size())
        level = crpLevelOfWord(job.partIndex, imageWord(job.image, int(at)));
    job.imageCrp = level;
    qDebug().noquote().nospace() << "image code read protection: " << crpLevelName(level) << " (word at 0x"
                                 << QString::number(place.bankStart + wordOffset, 16)
                                 << (at >= 0 && at + 4 <= job.image.size() ? ")" : ", not in the image)");
    if (crpLocksIsp(level) && !job.allowLock) {
        qDebug().noquote() << "the image would shut the chip's ISP entry for good; refused (ALLOW_LOCK=1 in"
                           << "[General] of setting.ini, or corvane-cli --allow-lock, writes it)";
        return ERR_CHECK_LOCKS_CHIP;
    }
    if (crpLocksIsp(level))
        qDebug().noquote() << "writing a" << crpLevelName(level) << "image as allowed: no tool can reprogram the chip afterwards";
    return JOB_OK;
}

int probeReadProtection(ISP_thread &job)
{
    job.chipProtected = false;
    if (!partHasCrp(job.partIndex))
        return JOB_OK;
    // Compare four bytes of the flash with themselves: changes nothing, and is refused at
    // every protection level an ISP session can run at (UM10139, UM10360, UM10800 Table 311).
    const uint32_t flashStart = GetPartTraits(job.partIndex).flashStart;
    if (!ispCompare(job.channel, flashStart, flashStart, 4).refusedForProtection())
        return JOB_OK;
    job.chipProtected = true;
    qDebug().noquote() << "chip: code read protection on (CRP1 or CRP2; the ROM refuses Compare)";
    if (job.unlockErase)
        return JOB_OK;
    qDebug().noquote() << "nothing changed on the chip; UNLOCK_ERASE=1 in [General] of setting.ini (corvane-cli"
                       << "--unlock-erase) erases all of its flash, removing the protection, and programs it";
    return ERR_DETECT_PROTECTED;
}

int unlockProtectedChip(ISP_thread &job)
{
    if (const int code = eraseEverySector(job))
        return code;
    // The protection level is read at reset: only a restart makes the blank chip an open one,
    // and only the serial link's reset sequence can restart it.
    if (!job.channel.shape().resetIsOurs) {
        qDebug().noquote() << "code read protection: every sector erased, but the network programmer cannot"
                           << "restart the chip; restart it and run the job again: it is blank then";
        return ERR_DETECT_PROTECTED;
    }
    qDebug().noquote() << "code read protection: every sector erased; restarting the chip into its bootloader";
    job.closeLink();
    if (job.cancelRequested())
        return JOB_CANCELLED;
    if (const int code = job.openLink())
        return code;
    if (const int code = job.detectChip())
        return code;
    if (job.chipProtected) {
        qDebug().noquote() << "code read protection: the chip still reports protection after the erase and"
                           << "the reset sequence";
        return ERR_DETECT_PROTECTED;
    }
    return JOB_OK;
}
