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
};

using DeviceTable = std::map<uint32_t, DeviceEntry>;
