// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/refusal_settings.h"

#include <QDebug>

#include "app/settings_file.h"
#include "job/expected_part.h"
#include "job/isp_thread.h"

RefusalSettings readRefusalSettings()
{
    RefusalSettings result;
    auto settings = openSettingsFile();
    // QSettings reads "a, b" as a list of two; both forms are one text here.
    const QVariant parts = settings->value(QStringLiteral("EXPECT_PART"));
    const QString partsText = parts.type() == QVariant::StringList ? parts.toStringList().join(QLatin1Char(','))
                                                                   : parts.toString();
    result.expectedParts = parseExpectedParts(partsText);
    if (const QString bad = badExpectedPart(result.expectedParts); !bad.isEmpty())
        // Kept as written: a pattern that matches nothing refuses every chip, which is the safe
        // side for a bench that meant to restrict itself.
        qWarning().noquote() << "setting.ini: EXPECT_PART" << bad << "names no part";
    result.checkVectors = boundedIntSetting(*settings, QStringLiteral("CHECK_VECTORS"), 1, 0, 1,
                                            "1 (check the image's vectors) or 0") != 0;
    result.detectTimeoutS = boundedIntSetting(*settings, QStringLiteral("DETECT_TIMEOUT_S"), 0, 0,
                                              ISP_thread::MAX_DETECT_TIMEOUT_S, "seconds, 0 for the default");
    return result;
}
