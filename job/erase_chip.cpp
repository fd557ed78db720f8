// The erase stage. ROM bootloader: unlock, prepare and erase every sector of the on-chip flash
// (with the bank argument on the dual-bank LPC43xx). New boot: its own erase command, then
// the switch into the fast download protocol when the device entry asks for it.
#include <QDebug>
#include <cstdio>
#include <cstring>

#include "job/error_codes.h"
#include "job/isp_reply.h"
#include "job/isp_thread.h"

#include "parts/lpc_parts.h"

namespace {

constexpr int ISP_TIMEOUT_MS = 2000;
constexpr int NEW_BOOT_ERASE_TIMEOUT_MS = 20000;  // the new boot answers once the flash is blank
constexpr int FAST_SWITCH_TIMEOUT_MS = 100;
constexpr int FAST_SWITCH_ATTEMPTS = 10;
constexpr int NEW_BOOT_PAGE_BYTES = 2048;
constexpr int ERASE_BANK = 0;   // eraseType: the argument is a bank number
constexpr int ERASE_PAGES = 1;  // eraseType: the argument is a count of 2 KiB pages

}  // namespace

int ISP_thread::eraseChip()
{
    char reply[128];
    char command[64];

    if (!newBoot) {
        drainInput();
        if (GetPartFlashKiB(partIndex) == 0)
            return JOB_OK;  // external flash is erased by the RAM loader itself
        if (!sendIspCommand("U 23130\r\n", reply, sizeof reply, ISP_TIMEOUT_MS))
            return ERR_ISP_UNLOCK;
        const int lastSector = GetPartSectorCount(partIndex) - 1;
        const bool banked = GetPartFamily(partIndex) == FAMILY_LPC43XX;
        // Bank A of the LPC43xx starts at 0x1A000000, bank B at 0x1B000000.
        const int bank = (imageBase >> 24) == 0x1A ? 0 : 1;
        for (char letter : {'P', 'E'}) {
            if (banked)
                snprintf(command, sizeof command, "%c %d %d %d\r\n", letter, 0, lastSector, bank);
            else
                snprintf(command, sizeof command, "%c %d %d\r\n", letter, 0, lastSector);
            if (!sendIspCommand(command, reply, sizeof reply, ISP_TIMEOUT_MS))
                return letter == 'P' ? ERR_ISP_PREPARE : ERR_ISP_ERASE;
        }
        return JOB_OK;
    }

    const auto entry = deviceTable.find(deviceType);
    if (entry == deviceTable.end())
        return ERR_NEWBOOT_ERASE;
    const DeviceEntry &device = entry->second;
    int argument;
    if (device.eraseType == ERASE_PAGES)
        argument = (image.size() + NEW_BOOT_PAGE_BYTES - 1) / NEW_BOOT_PAGE_BYTES;
    else if (device.eraseType == ERASE_BANK)
        argument = device.bankHeadText.isEmpty() || (imageBase >> 24) == device.bankHead ? 0 : 1;
    else
        return ERR_NEWBOOT_ERASE;  // the device file names an erase the boot does not know

    drainInput();
    snprintf(command, sizeof command, "E\r\n%04d\r\n", argument);
    sendText(command);
    int received = 0;
    memset(reply, 0, sizeof reply);
    receiveLines(reply, sizeof reply - 1, &received, 3, NEW_BOOT_ERASE_TIMEOUT_MS);
    if (!replyIsEchoAndZero(reply, command))
        return ERR_NEWBOOT_ERASE;
    if (!fastCmd)
        return JOB_OK;

    static const char fastSwitch[] = "FAST\r\n";
    for (int attempt = 0; attempt < FAST_SWITCH_ATTEMPTS; ++attempt) {
        qDebug() << "fast";
        sendText(fastSwitch);
        memset(reply, 0, sizeof reply);
        receiveLines(reply, sizeof reply - 1, &received, 2, FAST_SWITCH_TIMEOUT_MS);
        if (replyIsEchoAndZero(reply, fastSwitch))
            return JOB_OK;
    }
    return ERR_NEWBOOT_ERASE;
}
