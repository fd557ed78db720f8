// SPDX-License-Identifier: GPL-2.0-or-later
// "setting.ini" in the working directory. Every read or write opens the file on its own and
// writes it back when the returned object goes away; nothing stays open between calls.
#pragma once
#include <QSettings>
#include <memory>

std::unique_ptr<QSettings> openSettingsFile();

// The whole number under key when it lies in [lowest, highest]; otherwise fallback, with a
// warning that names the key and says what it should hold (a missing key gets no warning).
int boundedIntSetting(const QSettings &settings, const QString &key, int fallback, int lowest,
                      int highest, const char *shouldHold);
