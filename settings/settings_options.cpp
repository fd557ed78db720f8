// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/settings_options.h"

#include <QCommandLineParser>

#include "settings/settings_table.h"

namespace {

QString optionHelp(const SettingRow &row)
{
    QString help = row.help;
    if (!row.switchValue.isEmpty())
        return help + QStringLiteral(" As setting.ini's %1=%2.").arg(row.key, row.switchValue);
    help += QStringLiteral(" As setting.ini's %1").arg(settingName(row));
    if (!row.defaultValue.isEmpty())
        help += QStringLiteral("; default %1").arg(row.defaultValue);
    return help + QLatin1Char('.');
}

}  // namespace

QList<QCommandLineOption> settingOptions()
{
    QList<QCommandLineOption> options;
    for (const SettingRow &row : settingsTable()) {
        if (row.option.isEmpty())
            continue;
        if (row.valueName.isEmpty())
            options << QCommandLineOption(row.option, optionHelp(row));
        else
            options << QCommandLineOption(row.option, optionHelp(row), row.valueName);
    }
    return options;
}

bool applySettingOptions(const QCommandLineParser &parser, JobSettings *settings, QString *why)
{
    for (const SettingRow &row : settingsTable()) {
        if (row.option.isEmpty() || !parser.isSet(row.option))
            continue;
        const QString value = row.valueName.isEmpty() ? row.switchValue
                              : row.repeatable   ? parser.values(row.option).join(QLatin1Char(','))
                                                 : parser.value(row.option);
        QString detail;
        if (!row.parse(value, settings, &detail)) {
            // A store's text may hold what the operator should not see echoed (a password).
            const QString shown = row.key == QLatin1String("STORE") ? QString() : QStringLiteral(", not '%1'").arg(value);
            *why = QStringLiteral("--%1 takes %2%3 (setting.ini: %4)%5")
                       .arg(row.option, row.accepts, shown, settingName(row),
                            detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
            return false;
        }
    }
    const QString problem = resetWiringProblem(settings->resetWiring);
    if (!problem.isEmpty()) {
        *why = problem;
        return false;
    }
    return true;
}
