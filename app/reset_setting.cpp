// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/reset_setting.h"

#include <QDebug>

#include "app/settings_file.h"

namespace {

void warnBadValue(const QString &key, const char *shouldHold)
{
    qWarning().noquote() << QStringLiteral("setting.ini: [Reset] %1 is no %2, keeping its default")
                                .arg(key, QLatin1String(shouldHold));
}

}  // namespace

ResetWiring readResetWiring()
{
    ResetWiring wiring;
    const std::unique_ptr<QSettings> settings = openSettingsFile();
    settings->beginGroup(QStringLiteral("Reset"));
    wiring.configured = !settings->childKeys().isEmpty();
    if (!wiring.configured)
        return wiring;
    auto text = [&](const char *key) { return settings->value(QLatin1String(key)).toString(); };
    auto line = [&](const char *key, ModemLine *out) {
        if (settings->contains(QLatin1String(key)) && !parseModemLine(text(key), out))
            warnBadValue(QLatin1String(key), "line name (DTR or RTS)");
    };
    line("RESET_LINE", &wiring.resetLine);
    line("ISP_LINE", &wiring.ispLine);
    wiring.resetInverted = boundedIntSetting(*settings, QStringLiteral("RESET_INVERT"), 0, 0, 1, "0 or 1") != 0;
    wiring.ispInverted = boundedIntSetting(*settings, QStringLiteral("ISP_INVERT"), 0, 0, 1, "0 or 1") != 0;
    wiring.pulseMs = boundedIntSetting(*settings, QStringLiteral("RESET_PULSE_MS"), wiring.pulseMs, 0,
                                       ResetWiring::MAX_MS, "time in ms");
    wiring.waitMs = boundedIntSetting(*settings, QStringLiteral("RESET_WAIT_MS"), wiring.waitMs, 0,
                                      ResetWiring::MAX_MS, "time in ms");
    if (settings->contains(QStringLiteral("RESET_MODE")) && !parseResetMode(text("RESET_MODE"), &wiring.manual))
        warnBadValue(QStringLiteral("RESET_MODE"), "mode (auto or manual)");
    const QString problem = resetWiringProblem(wiring);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "setting.ini: [Reset]" << problem << "- using the fixed DTR/RTS sequence";
        return ResetWiring();
    }
    return wiring;
}
