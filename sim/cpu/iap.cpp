// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/iap.h"

#include <vector>

namespace lpcsim {

namespace {

// The ROM compares memory as the core sees it, so the lowest addresses follow the memory map
// register (LPC2xxx MEMMAP: 64 bytes; LPC17xx MEMMAP and LPC11xx/13xx SYSMEMREMAP: the boot
// ROM window). The chip bus has judged the addresses and the count; this repeats only the
// comparison over the core's view.
uint32_t compareAsSeen(uint32_t address1, uint32_t address2, uint32_t bytes, const CoreView &view,
                       uint32_t busStatus, uint32_t *offset)
{
    if (busStatus != CMD_SUCCESS && busStatus != COMPARE_ERROR)
        return busStatus;
    std::vector<uint8_t> a(bytes), b(bytes);
    if (!view || !view(address1, a.data(), bytes) || !view(address2, b.data(), bytes))
        return busStatus;
    for (uint32_t i = 0; i < bytes; i += 4) {
        for (uint32_t j = i; j < i + 4 && j < bytes; ++j) {
            if (a[j] != b[j]) {
                *offset = i;
                return COMPARE_ERROR;
            }
        }
    }
    return CMD_SUCCESS;
}

}  // namespace

bool iapChangesFlash(uint32_t command)
{
    return command == IAP_COPY || command == IAP_ERASE;
}

std::string runIapCommand(ChipBus &bus, IapTables &t, const CoreView &view)
{
    const uint32_t *cmd = t.command;
    uint32_t *res = t.result;
    const CoreFamily rom = bus.family();
    const bool banked = rom.bankArgument;
    t.resultWords = 1;
    std::string args;
    for (int i = 1; i <= 4; ++i)
        args += " " + std::to_string(cmd[i]);
    switch (cmd[0]) {
    case IAP_INIT:
        res[0] = rom.iapInitFirst ? bus.iapInit() : INVALID_COMMAND;
        break;
    case IAP_PREPARE:
        res[0] = bus.iapPrepare(cmd[1], cmd[2], banked ? cmd[3] : 0);
        break;
    case IAP_COPY:
        res[0] = bus.iapCopyRamToFlash(cmd[1], cmd[2], cmd[3], cmd[4]);
        break;
    case IAP_ERASE:
        res[0] = bus.iapErase(cmd[1], cmd[2], cmd[3], banked ? cmd[4] : 0);
        break;
    case IAP_BLANK_CHECK: {
        uint32_t offset = 0, contents = 0;
        res[0] = bus.iapBlankCheck(cmd[1], cmd[2], banked ? cmd[3] : 0, &offset, &contents);
        if (res[0] == 8) {  // SECTOR_NOT_BLANK
            res[1] = offset;
            res[2] = contents;
            t.resultWords = 3;
        }
        break;
    }
    case IAP_PART_ID:
        res[0] = CMD_SUCCESS;
        res[1] = bus.partId();
        t.resultWords = 2;
        if (rom.flashConfigWord) {
            res[2] = bus.flashConfig();
            t.resultWords = 3;
        }
        break;
    case IAP_BOOT_VERSION:
        res[0] = CMD_SUCCESS;
        res[1] = bus.bootCodeVersion();
        t.resultWords = 2;
        break;
    case IAP_COMPARE: {
        uint32_t offset = 0;
        const uint32_t busStatus = bus.iapCompare(cmd[1], cmd[2], cmd[3], &offset);
        res[0] = compareAsSeen(cmd[1], cmd[2], cmd[3], view, busStatus, &offset);
        if (res[0] == COMPARE_ERROR) {
            res[1] = offset;
            t.resultWords = 2;
        }
        break;
    }
    case IAP_UID:
        if (!rom.uniqueIdCall) {
            res[0] = INVALID_COMMAND;
        } else {
            res[0] = CMD_SUCCESS;
            bus.uniqueId(res + 1);
            t.resultWords = 5;
        }
        break;
    default:
        res[0] = INVALID_COMMAND;
        break;
    }
    return "IAP " + std::to_string(cmd[0]) + args + " -> " + std::to_string(res[0]);
}

}  // namespace lpcsim
