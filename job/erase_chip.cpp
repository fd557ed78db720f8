// SPDX-License-Identifier: GPL-2.0-or-later
// The erase stage. ROM bootloader: unlock, prepare and erase the sectors the image needs: the
// whole flash (or bank) for an image at its start, only the sectors it covers for one above
// it; the bank argument on the two-bank LPC43xx/18xx; nothing on parts whose flash is external
// (the RAM loader erases it). New boot: its own erase command, then the switch into the fast
// download protocol when the device entry asks for it.
#include <QDebug>
#include <cstdio>
#include <cstring>

#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/isp_commands.h"
#include "job/isp_reply.h"
#include "job/isp_thread.h"

#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/lpc_parts.h"

namespace {

constexpr int NEW_BOOT_ERASE_TIMEOUT_MS = 20000;  // the new boot answers once the flash is blank
constexpr int FAST_SWITCH_TIMEOUT_MS = 100;
constexpr int FAST_SWITCH_ATTEMPTS = 10;
constexpr int NEW_BOOT_PAGE_BYTES = 2048;
constexpr int ERASE_BANK = 0;   // eraseType: the argument is a bank number
constexpr int ERASE_PAGES = 1;  // eraseType: the argument is a count of 2 KiB pages

// The flash addresses the erase left blank: sectors first..last of the image's bank.
void recordRomErase(ISP_thread &job, const ImagePlace &place, int firstSector, int lastSector)
{
    const uint64_t start = place.bankStart;
    job.erasedFlash.push_back({start + GetPartSectorOffset(job.partIndex, firstSector),
                               start + GetPartSectorOffset(job.partIndex, lastSector + 1)});
}

// Unlock, prepare and erase the sectors: every sector of the flash (or of the image's bank on
// the two-bank parts, whose commands name it) for an image at its start, unless the job asks
// for the used sectors only; otherwise only the sectors the image covers, so that what lies
// below it (a bootloader) survives.
int eraseWithRomBootloader(ISP_thread &job)
{
    job.channel.drain();
    if (GetPartFlashKiB(job.partIndex) == 0)
        return JOB_OK;  // external flash is erased by the RAM loader itself
    if (!ispUnlock(job.channel).ok())
        return ERR_ISP_UNLOCK;
    const ImagePlace place = placeOfImage(job.partIndex, job.imageBase, job.image);
    const bool wholeFlash = place.atFlashStart() && !job.eraseUsedOnly;
    const int firstSector = wholeFlash ? 0 : place.firstSector;
    const int lastSector = wholeFlash ? GetPartSectorCount(job.partIndex) - 1 : place.lastSector;
    const IspSectors sectors = ispSectorsFor(job.partIndex, firstSector, lastSector, place.bank);
    if (!ispPrepare(job.channel, sectors).ok())
        return ERR_ISP_PREPARE;
    if (!ispErase(job.channel, sectors).ok())
        return ERR_ISP_ERASE;
    recordRomErase(job, place, firstSector, lastSector);
    return JOB_OK;
}

// The new boot's erase argument: a count of 2 KiB pages covering the stamped image, or the
// bank the image is built for. -1 for an erase type the boot does not know.
int newBootEraseArgument(const ISP_thread &job, const DeviceEntry &device)
{
    if (device.eraseType == ERASE_PAGES)
        return (job.image.size() + NEW_BOOT_PAGE_BYTES - 1) / NEW_BOOT_PAGE_BYTES;
    if (device.eraseType == ERASE_BANK)
        return device.bankFor(job.imageBase);
    return -1;
}

bool exchangeText(IspChannel &channel, const char *command, int lineCount, int timeoutMs)
{
    char reply[128] = {};
    int received = 0;
    channel.send(command);
    channel.receiveLines(reply, sizeof reply - 1, &received, lineCount, timeoutMs);
    return replyIsEchoAndZero(reply, command);
}

int eraseWithNewBoot(ISP_thread &job)
{
    const auto entry = job.deviceTable.find(job.deviceType);
    const int argument = entry == job.deviceTable.end() ? -1 : newBootEraseArgument(job, entry->second);
    if (argument < 0)
        return ERR_NEWBOOT_ERASE;  // refused before anything is sent

    char command[32];
    job.channel.drain();
    snprintf(command, sizeof command, "E\r\n%04d\r\n", argument);
    if (!exchangeText(job.channel, command, 3, NEW_BOOT_ERASE_TIMEOUT_MS))
        return ERR_NEWBOOT_ERASE;
    // Whole pages, or the whole bank: either way at least the image's own range is blank.
    job.erasedFlash.push_back({job.imageBase, uint64_t(job.imageBase) + uint64_t(job.image.size())});
    if (!job.fastCmd)
        return JOB_OK;
    for (int attempt = 0; attempt < FAST_SWITCH_ATTEMPTS; ++attempt) {
        qDebug().nospace() << "new boot: asking for the fast download, attempt " << attempt + 1;
        if (exchangeText(job.channel, "FAST\r\n", 2, FAST_SWITCH_TIMEOUT_MS))
            return JOB_OK;
    }
    return ERR_NEWBOOT_ERASE;
}

}  // namespace

int ISP_thread::eraseChip()
{
    erasedFlash.clear();
    return newBoot ? eraseWithNewBoot(*this) : eraseWithRomBootloader(*this);
}
