// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/crystal_setting.h"

#include "app/settings_file.h"
#include "job/isp_thread.h"

int readCrystalKHz()
{
    auto settings = openSettingsFile();
    const QString key = QStringLiteral("CRYSTAL");
    if (!settings->contains(key))
        settings->setValue(key, ISP_thread::DEFAULT_CRYSTAL_KHZ);
    return boundedIntSetting(*settings, key, ISP_thread::DEFAULT_CRYSTAL_KHZ, ISP_thread::MIN_CRYSTAL_KHZ,
                             ISP_thread::MAX_CRYSTAL_KHZ, "crystal frequency in kHz");
}
