// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/serial_setting.h"

#include <QDebug>

#include "app/settings_file.h"
#include "job/serial_plan.h"

SerialSettings readSerialSettings(const JobSettings &jobSettings)
{
    SerialSettings result;
    auto settings = openSettingsFile();
    // A STORE the settings table refused was left at its default: the plan must not quietly
    // take its numbers from another store than the one named, so that is read again here.
    const QString storeText = settings->contains(QStringLiteral("STORE"))
                                  ? settings->value(QStringLiteral("STORE")).toString()
                                  : jobSettings.store;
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
