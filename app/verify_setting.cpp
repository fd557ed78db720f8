// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/verify_setting.h"

#include "app/settings_file.h"

bool readVerifySetting()
{
    return boundedIntSetting(*openSettingsFile(), QStringLiteral("VERIFY"), 1, 0, 1, "1 (verify) or 0") != 0;
}
