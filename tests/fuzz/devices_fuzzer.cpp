// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for the device database import (./corvane.json, read with cJSON): any text
// the operator's file may hold. The input is the file's content.
#include <QByteArray>
#include <cjson/cJSON.h>
#include <cstdint>
#include <cstdlib>

#include "job/isp_thread.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameTable(const DeviceTable &a, const DeviceTable &b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || i->second.name != j->second.name
            || i->second.flags != j->second.flags || i->second.bankHead != j->second.bankHead
            || i->second.eraseType != j->second.eraseType)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the file is read: its bytes, then a terminating zero.
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    cJSON *document = cJSON_Parse(text.constData());
    if (!document)
        return 0;

    ISP_thread job;
    const int imported = job.importDevices(document);
    require(imported == 0 || imported == 1);
    int elements = 0;
    if (const cJSON *devices = cJSON_GetObjectItem(document, "devices"))
        elements = cJSON_IsArray(devices) ? cJSON_GetArraySize(devices) : 0;
    require(int(job.deviceTable.size()) <= elements);
    for (const auto &[type, entry] : job.deviceTable) {
        require(type != 0 && type == entry.type);
        for (uint32_t base : {0u, 0x1A000000u, 0x1B000000u, entry.bankHead << 24})
            require(entry.bankFor(base) == 0 || entry.bankFor(base) == 1);
    }

    // Loading the same file again, as every job's set-up does, changes nothing.
    const DeviceTable first = job.deviceTable;
    job.importDevices(document);
    require(sameTable(first, job.deviceTable));

    cJSON_Delete(document);
    return 0;
}
