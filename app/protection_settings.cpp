// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/protection_settings.h"

#include "app/settings_file.h"

namespace {

bool readSwitch(const char *key)
{
    return boundedIntSetting(*openSettingsFile(), QString::fromLatin1(key), 0, 0, 1, "0 or 1") == 1;
}

}  // namespace

bool readAllowLock()
{
    return readSwitch("ALLOW_LOCK");
}

bool readUnlockErase()
{
    return readSwitch("UNLOCK_ERASE");
}
