// SPDX-License-Identifier: GPL-2.0-or-later
// The device database: the operator's JSON file describing the chips that carry the new boot.
//
//   {"devices": [{"device_type": "0x1A2B3C4D", "device_name": "...", "erase_type": 1,
//                 "bank_head": "1A", "new_boot": true, "fast_cmd": 1, ...}, ...]}
//
// Keys are matched without regard to letter case. A value of the wrong kind counts as absent:
// a text that is not a string, an "erase_type" that is not a number, and "bank_head" or
// "erase_type" absent or not hexadecimal leave 0.
#include "job/isp_thread.h"

#include <QDebug>
#include <QFile>
#include <cjson/cJSON.h>
#include <cstdlib>

namespace {

const char *const kFlagKeys[] = {"new_boot", "select_bank", "fast_cmd", "boot_version",
                                 "check_mark"};

// A string member's text, or nullptr when the member is absent or not a string.
const char *stringMember(const cJSON *object, const char *key)
{
    const cJSON *item = cJSON_GetObjectItem(object, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// Leading hexadecimal digits, "0x" allowed; 0 when there are none.
uint32_t hexValue(const char *text)
{
    return uint32_t(strtoul(text, nullptr, 16));
}

DeviceEntry readEntry(const cJSON *element)
{
    DeviceEntry entry;
    for (const char *key : kFlagKeys) {
        const cJSON *item = cJSON_GetObjectItem(element, key);
        if (item)
            entry.flags[key] = cJSON_IsTrue(item) || (cJSON_IsNumber(item) && item->valueint != 0);
    }
    if (const char *name = stringMember(element, "device_name"))
        entry.name = name;
    const cJSON *eraseType = cJSON_GetObjectItem(element, "erase_type");
    if (cJSON_IsNumber(eraseType))
        entry.eraseType = eraseType->valueint;
    if (const char *bankHead = stringMember(element, "bank_head")) {
        entry.bankHeadText = bankHead;
        if (*bankHead)
            entry.bankHead = hexValue(bankHead);
    }
    if (const char *type = stringMember(element, "device_type")) {
        entry.typeText = type;
        if (*type)
            entry.type = hexValue(type);
    }
    return entry;
}

}  // namespace

void ISP_thread::loadDeviceDatabase()
{
    // Only read: a database the operator has made read-only must work as well.
    QFile file(deviceDatabasePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    cJSON *document = cJSON_Parse(text.constData());
    if (!document) {
        qDebug().noquote() << "device database" << deviceDatabasePath << "is not valid JSON";
        return;
    }
    importDevices(document);
    cJSON_Delete(document);
}

int ISP_thread::importDevices(const cJSON *document)
{
    const cJSON *devices = cJSON_GetObjectItem(document, "devices");
    if (!devices)
        return 0;
    if (!cJSON_IsArray(devices))
        return 1;
    for (const cJSON *element = devices->child; element; element = element->next) {
        DeviceEntry entry = readEntry(element);
        // The first element of a device type counts; a later load never replaces it.
        if (entry.type != 0)
            deviceTable.emplace(entry.type, std::move(entry));
    }
    return 1;
}
