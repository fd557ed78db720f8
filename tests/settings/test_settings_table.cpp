// SPDX-License-Identifier: GPL-2.0-or-later
// Every row of the settings table: the key in setting.ini and the option on corvane-cli's
// command line set the same field to the same value, and a value the key does not take is
// refused by both, naming the key. Each row's expected field is written here independently of
// the table, so a row that parses into the wrong field fails.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "cli/cli_options.h"
#include "settings/settings_table.h"

namespace {

struct Sample {
    const char *section;
    const char *key;
    const char *good;  // a value other than the default
    const char *bad;   // nullptr: the key takes any text
    std::function<bool(const JobSettings &)> holdsGood;
    // A second key of the same section the good value needs (the two pins on two lines).
    const char *withKey = nullptr;
    const char *withValue = nullptr;
};

const std::vector<Sample> &samples()
{
    static const std::vector<Sample> list = {
        {"General", "NETSERVER", "10.1.2.3", "box.local", [](auto &s) { return s.netServer == "10.1.2.3"; }},
        {"General", "LANG", "EN", "fr", [](auto &s) { return s.language == "en"; }},
        {"General", "CRYSTAL", "14746", "50001", [](auto &s) { return s.crystalKHz == 14746; }},
        {"General", "FASTBAUD", "921600", "4000001", [](auto &s) { return s.fastBaud == 921600; }},
        {"General", "VERIFY", "0", "2", [](auto &s) { return !s.verify; }},
        {"General", "ERASE", " Used ", "sectors", [](auto &s) { return s.eraseUsedOnly; }},
        {"General", "ALLOW_LOCK", "1", "yes", [](auto &s) { return s.allowLock; }},
        {"General", "UNLOCK_ERASE", "1", "-1", [](auto &s) { return s.unlockErase; }},
        {"General", "EXPECT_PART", "LPC1769,LPC176*", "0xZZ",
         [](auto &s) { return s.expectedParts.size() == 2; }},
        {"General", "CHECK_VECTORS", "0", "2", [](auto &s) { return !s.checkVectors; }},
        {"General", "DETECT_TIMEOUT_S", "30", "3601", [](auto &s) { return s.detectTimeoutS == 30; }},
        {"General", "BINADDRESS", "0x2000", "here",
         [](auto &s) { return s.rawAddress.given && s.rawAddress.address == 0x2000; }},
        {"General", "STORE", "postgresql://line@db/line4", "postgresql://line:secret@db/x",
         [](auto &s) { return s.store == "postgresql://line@db/line4" && s.storeGiven; }},
        {"General", "BENCH", "line 4 bench 2", nullptr, [](auto &s) { return s.bench == "line 4 bench 2"; }},
        {"Reset", "RESET_LINE", "RTS", "CTS",
         [](auto &s) { return s.resetWiring.resetLine == ModemLine::Rts && s.resetWiring.configured; },
         "ISP_LINE", "DTR"},
        {"Reset", "ISP_LINE", "DTR", "DSR", [](auto &s) { return s.resetWiring.ispLine == ModemLine::Dtr; },
         "RESET_LINE", "RTS"},
        {"Reset", "RESET_INVERT", "1", "on", [](auto &s) { return s.resetWiring.resetInverted && !s.resetWiring.ispInverted; }},
        {"Reset", "ISP_INVERT", "1", "on", [](auto &s) { return s.resetWiring.ispInverted && !s.resetWiring.resetInverted; }},
        {"Reset", "RESET_PULSE_MS", "200", "10001", [](auto &s) { return s.resetWiring.pulseMs == 200; }},
        {"Reset", "RESET_WAIT_MS", "50", "-5", [](auto &s) { return s.resetWiring.waitMs == 50; }},
        {"Reset", "RESET_MODE", "manual", "sometimes", [](auto &s) { return s.resetWiring.manual; }},
    };
    return list;
}

const Sample *sampleFor(const SettingRow &row)
{
    for (const Sample &s : samples()) {
        if (row.section == QLatin1String(s.section) && row.key == QLatin1String(s.key))
            return &s;
    }
    return nullptr;
}

// [General] keys stand at the top of setting.ini, as the window writes them.
QString iniPath(const Sample &sample, const char *key)
{
    return QLatin1String(sample.section) == QLatin1String("General")
               ? QLatin1String(key)
               : QStringLiteral("%1/%2").arg(QLatin1String(sample.section), QLatin1String(key));
}

JobSettings fromIni(const QString &dir, const Sample &sample, const QString &value, QStringList *warnings,
                    bool withCompanion = true)
{
    const QString path = dir + QStringLiteral("/setting.ini");
    QFile::remove(path);
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue(iniPath(sample, sample.key), value);
        if (sample.withKey && withCompanion)
            file.setValue(iniPath(sample, sample.withKey), QLatin1String(sample.withValue));
    }
    QSettings file(path, QSettings::IniFormat);
    return readJobSettings(file, warnings);
}

ParsedCommandLine fromCli(const SettingRow &row, const Sample &sample, const QString &iniValue)
{
    QStringList args{QStringLiteral("corvane-cli"), QStringLiteral("-p"), QStringLiteral("/dev/ttyUSB0")};
    if (sample.withKey) {
        const SettingRow *with = settingRow(row.section, QLatin1String(sample.withKey));
        args << QStringLiteral("--") + with->option << QLatin1String(sample.withValue);
    }
    if (row.valueName.isEmpty()) {
        args << QStringLiteral("--") + row.option;  // a switch stands for one value of its key
    } else {
        args << QStringLiteral("--") + row.option << iniValue;
    }
    args << QStringLiteral("a.hex");
    return parseCommandLine(args);
}

}  // namespace

class SettingsTableTest : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void everyParsedRowHasASample();
    void wiringOnOneLineRefused();

private:
    QTemporaryDir dir;
};

void SettingsTableTest::rows_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    for (const Sample &s : samples())
        QTest::newRow(s.key) << QString::fromLatin1(s.section) << QString::fromLatin1(s.key);
}

void SettingsTableTest::rows()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    const SettingRow *row = settingRow(section, key);
    QVERIFY2(row && row->parse, "the table has a parsed row for this key");
    const Sample &sample = *sampleFor(*row);

    QStringList warnings;
    const JobSettings ini = fromIni(dir.path(), sample, QLatin1String(sample.good), &warnings);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QVERIFY2(sample.holdsGood(ini), "setting.ini's key sets its own field");
    QVERIFY(!(ini == defaultJobSettings()));

    if (!row->option.isEmpty()) {
        // A switch is compared with setting.ini holding the value it stands for.
        const QString iniValue = row->valueName.isEmpty() ? row->switchValue : QLatin1String(sample.good);
        const JobSettings iniForCli = fromIni(dir.path(), sample, iniValue, &warnings);
        const ParsedCommandLine cli = fromCli(*row, sample, QLatin1String(sample.good));
        QCOMPARE(cli.kind, ParsedCommandLine::Run);
        QVERIFY2(cli.options.settings == iniForCli, "the option and the key give the same settings");
    }

    if (!sample.bad)
        return;
    warnings.clear();
    const JobSettings refused = fromIni(dir.path(), sample, QLatin1String(sample.bad), &warnings, false);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(key), qPrintable(warnings.first()));
    JobSettings defaults = defaultJobSettings();
    defaults.resetWiring.configured = section == QLatin1String("Reset");
    if (row->refusedStillApplies) {
        // A malformed part pattern matches no chip: the bench stays restricted.
        QVERIFY(!refused.expectedParts.isEmpty());
        defaults.expectedParts = refused.expectedParts;
    }
    QVERIFY2(refused == defaults, "a refused value keeps the default");
    if (!row->option.isEmpty() && !row->valueName.isEmpty()) {
        const ParsedCommandLine cli = fromCli(*row, sample, QLatin1String(sample.bad));
        QCOMPARE(cli.kind, ParsedCommandLine::UsageError);
        QVERIFY2(cli.text.contains(key) && cli.text.contains("--" + row->option), qPrintable(cli.text));
    }
}

void SettingsTableTest::everyParsedRowHasASample()
{
    for (const SettingRow &row : settingsTable()) {
        if (row.parse)
            QVERIFY2(sampleFor(row), qPrintable(settingName(row) + " has no case in this test"));
    }
}

void SettingsTableTest::wiringOnOneLineRefused()
{
    QStringList warnings;
    const Sample sameLine{"Reset", "ISP_LINE", "DTR", nullptr, nullptr};
    const JobSettings ini = fromIni(dir.path(), sameLine, QStringLiteral("DTR"), &warnings);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(!ini.resetWiring.configured);
    const ParsedCommandLine cli = parseCommandLine(
        {"corvane-cli", "-p", "/dev/ttyUSB0", "--isp-line", "DTR", "a.hex"});
    QCOMPARE(cli.kind, ParsedCommandLine::UsageError);
}

QTEST_MAIN(SettingsTableTest)
#include "test_settings_table.moc"
