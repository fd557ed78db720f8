// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/fast_baud.h"

#include "app/settings_file.h"
#include "job/isp_thread.h"

qint32 readFastBaud()
{
    return boundedIntSetting(*openSettingsFile(), QStringLiteral("FASTBAUD"), ISP_thread::DEFAULT_FAST_BAUD,
                             ISP_thread::MIN_FAST_BAUD, ISP_thread::MAX_FAST_BAUD,
                             "line speed in baud");
}
