// SPDX-License-Identifier: GPL-2.0-or-later
// Every key of setting.ini, with the corvane-cli option that does the same, its default, what it
// accepts and what it means: one row each. The window reads setting.ini through it, corvane-cli
// its options, docs/settings.md and the manual pages' settings section are printed from it.
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "settings/job_settings.h"

class QSettings;

struct SettingRow {
    QString section;     // General, Reset, Serial, Ports
    QString key;         // as setting.ini spells it
    QString option;      // corvane-cli's long option without "--"; empty: the window's alone
    QString valueName;   // the option's value in --help; empty: the option is a switch
    QString switchValue; // for a switch: the key's value it stands for ("1", "0")
    bool repeatable = false;  // the option may be given again; its values join with commas
    // setting.ini: a value the row refuses still applies as the parser left it, because the
    // default would be less safe than the operator's mistake (EXPECT_PART: any part).
    bool refusedStillApplies = false;
    QString defaultValue;
    QString accepts;     // what the key takes, for the reader
    QString help;        // one sentence or two
    // Sets the key's field from text; false with the reason (what the key takes) when the value
    // is not accepted. Null for keys another reader takes as a whole (the window's own state,
    // the serial plan, the port map): the row documents them.
    bool (*parse)(const QString &text, JobSettings *settings, QString *why) = nullptr;
};

const std::vector<SettingRow> &settingsTable();
const SettingRow *settingRow(const QString &section, const QString &key);

// The window's reading of setting.ini: every parsed key of [General] and [Reset] that is there.
// A value the row refuses keeps the default, with a warning naming the key; a [Reset] section
// whose wiring cannot work gives the fixed sequence, with a warning.
JobSettings readJobSettings(const QSettings &file, QStringList *warnings);

// "[Reset] RESET_MODE" or "CRYSTAL" ([General] keys are known without their section).
QString settingName(const SettingRow &row);
