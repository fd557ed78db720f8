// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli's options for the settings table's rows that have one: the same parser as the
// window's setting.ini, so an option and its key always mean the same.
#pragma once
#include <QCommandLineOption>
#include <QList>

#include "settings/job_settings.h"

class QCommandLineParser;

// One option per row with a corvane-cli option, in the table's order.
QList<QCommandLineOption> settingOptions();

// settings with every setting option that is set applied; false with the usage error (naming
// the option and its key) for a value its row refuses, or for a wiring that cannot work.
bool applySettingOptions(const QCommandLineParser &parser, JobSettings *settings, QString *why);
