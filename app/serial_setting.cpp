// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/serial_setting.h"

#include <QDebug>

#include "app/settings_file.h"
#include "job/serial_plan.h"

namespace {
const char DEFAULT_STORE_FILE[] = "corvane.db";
}

SerialSettings readSerialSettings()
{
    SerialSettings result;
    auto settings = openSettingsFile();
    result.bench = settings->value(QStringLiteral("BENCH")).toString().trimmed();
    const QString storeText = settings->value(QStringLiteral("STORE"), QString::fromLatin1(DEFAULT_STORE_FILE)).toString();
    QString why;
    result.storeReadable = parseStoreLocation(storeText, &result.store, &why);
    if (!result.storeReadable) {
        result.problem = QStringLiteral("STORE: %1").arg(why);
        qWarning().noquote() << "setting.ini:" << result.problem;
    }

    settings->beginGroup(QStringLiteral("Serial"));
    if (!serialPlanGiven(*settings))
        return result;
    auto plan = std::make_shared<SerialPlan>();
    const QString repeated = repeatedIniKey(settings->fileName(), QStringLiteral("Serial"));
    if (!repeated.isEmpty()) {
        result.problem = QStringLiteral("[Serial] key %1 is given twice").arg(repeated);
        qWarning().noquote() << "setting.ini:" << result.problem;
        return result;
    }
    if (!readSerialPlan(*settings, plan.get(), &why)) {
        result.problem = QStringLiteral("[Serial] %1").arg(why);
        qWarning().noquote() << "setting.ini:" << result.problem;
        return result;
    }
    result.plan = plan;
    return result;
}
