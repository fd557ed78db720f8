// SPDX-License-Identifier: GPL-2.0-or-later
// The erase stage. ROM bootloader: unlock, prepare and erase the sectors the image needs: the
// whole flash (or bank) for an image at its start, only the sectors it covers for one above
// it; the bank argument on the two-bank LPC43xx/18xx; nothing on parts whose flash is external
// (the RAM loader erases it). New boot: its own erase command, then the switch into the fast
// download protocol when the device entry asks for it.
#include <QDebug>
#include <cstdio>
#include <cstring>

#include "job/erase_chip.h"
#include "job/device_entry.h"
#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/isp_channel.h"
#include "job/isp_commands.h"
#include "job/isp_reply.h"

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
FlashSpan romErased(int partIndex, const ImagePlace &place, int firstSector, int lastSector)
{
    const uint64_t start = place.bankStart;
    return {start + GetPartSectorOffset(partIndex, firstSector),
            start + GetPartSectorOffset(partIndex, lastSector + 1)};
}

// Unlock, prepare and erase the sectors: every sector of the flash (or of the image's bank on
// the two-bank parts, whose commands name it) for an image at its start, unless the job asks
// for the used sectors only; otherwise only the sectors the image covers, so that what lies
// below it (a bootloader) survives.
int eraseWithRomBootloader(IspChannel &channel, const EraseRequest &request, std::vector<FlashSpan> *erased)
{
    const int part = request.partIndex;
    channel.drain();
    if (GetPartFlashKiB(part) == 0)
        return JOB_OK;  // external flash is erased by the RAM loader itself
    if (!ispUnlock(channel).ok())
        return ERR_ISP_UNLOCK;
    const ImagePlace place = placeOfImage(part, request.imageBase, request.image);
    const bool wholeFlash = place.atFlashStart() && !request.usedSectorsOnly;
    const int firstSector = wholeFlash ? 0 : place.firstSector;
    const int lastSector = wholeFlash ? GetPartSectorCount(part) - 1 : place.lastSector;
    const IspSectors sectors = ispSectorsFor(part, firstSector, lastSector, place.bank);
    if (!ispPrepare(channel, sectors).ok())
        return ERR_ISP_PREPARE;
    if (!ispErase(channel, sectors).ok())
        return ERR_ISP_ERASE;
    erased->push_back(romErased(part, place, firstSector, lastSector));
    return JOB_OK;
}

// The new boot's erase argument: a count of 2 KiB pages covering the stamped image, or the
// bank the image is built for. -1 for an erase type the boot does not know.
int newBootEraseArgument(const EraseRequest &request, const DeviceEntry &device)
{
    if (device.eraseType == ERASE_PAGES)
        return (request.image.size() + NEW_BOOT_PAGE_BYTES - 1) / NEW_BOOT_PAGE_BYTES;
    if (device.eraseType == ERASE_BANK)
        return device.bankFor(request.imageBase);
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

int eraseWithNewBoot(IspChannel &channel, const EraseRequest &request, std::vector<FlashSpan> *erased)
{
    const int argument = request.device ? newBootEraseArgument(request, *request.device) : -1;
    if (argument < 0)
        return ERR_NEWBOOT_ERASE;  // refused before anything is sent

    char command[32];
    channel.drain();
    snprintf(command, sizeof command, "E\r\n%04d\r\n", argument);
    if (!exchangeText(channel, command, 3, NEW_BOOT_ERASE_TIMEOUT_MS))
        return ERR_NEWBOOT_ERASE;
    // Whole pages, or the whole bank: either way at least the image's own range is blank.
    erased->push_back({request.imageBase, uint64_t(request.imageBase) + uint64_t(request.image.size())});
    if (!request.fastSwitch)
        return JOB_OK;
    for (int attempt = 0; attempt < FAST_SWITCH_ATTEMPTS; ++attempt) {
        qDebug().nospace() << "new boot: asking for the fast download, attempt " << attempt + 1;
        if (exchangeText(channel, "FAST\r\n", 2, FAST_SWITCH_TIMEOUT_MS))
            return JOB_OK;
    }
    return ERR_NEWBOOT_ERASE;
}

}  // namespace

int eraseForImage(IspChannel &channel, const EraseRequest &request, std::vector<FlashSpan> *erased)
{
    return request.newBoot ? eraseWithNewBoot(channel, request, erased)
                           : eraseWithRomBootloader(channel, request, erased);
}
