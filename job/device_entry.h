// SPDX-License-Identifier: GPL-2.0-or-later
// One device of the device database (./corvane.json), keyed by its 32-bit device type.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <map>
#include <string>

struct DeviceEntry {
    uint32_t type = 0;
    QByteArray typeText;
    QByteArray name;            // UTF-8
    uint32_t bankHead = 0;
    QByteArray bankHeadText;    // empty when the file gives none
    int32_t eraseType = 0;
    std::map<std::string, bool> flags;  // "new_boot", "select_bank", "fast_cmd", "boot_version", "check_mark"

    // The bank an image at imageBase belongs in: 0 (the first, bank A) or 1. An entry without
    // "bank_head" names no bank, so its images go to the first one. The erase and the fast
    // download both ask here, so they never choose different banks.
    int bankFor(uint32_t imageBase) const
    {
        return bankHeadText.isEmpty() || (imageBase >> 24) == bankHead ? 0 : 1;
    }
};

using DeviceTable = std::map<uint32_t, DeviceEntry>;
