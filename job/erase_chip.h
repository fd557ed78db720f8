// SPDX-License-Identifier: GPL-2.0-or-later
// The erase stage on its own: the channel, what the image needs erased, and what was erased.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "job/flash_span.h"

class IspChannel;
struct DeviceEntry;

struct EraseRequest {
    // The image the erase makes room for.
    uint32_t imageBase = 0;
    QByteArray image;
    // ROM bootloader: the catalogue row, and whether only the image's sectors go even for an
    // image at the flash start (ERASE=used).
    int partIndex = 0;
    bool usedSectorsOnly = false;
    // The new boot: its device entry (null: not in the device table), and whether it is asked
    // to switch into the fast download protocol afterwards.
    bool newBoot = false;
    const DeviceEntry *device = nullptr;
    bool fastSwitch = false;
};

// 0, or the failed command's code. *erased receives the flash the erase left blank.
int eraseForImage(IspChannel &channel, const EraseRequest &request, std::vector<FlashSpan> *erased);
