// SPDX-License-Identifier: GPL-2.0-or-later
#include <QApplication>
#include <QDebug>
#include <QTextCodec>

#include <cstdio>
#include <cstring>

#include "app/dialog.h"
#include "app/settings_file.h"
#include "i18n/language.h"
#include "settings/settings_table.h"

namespace {

// LANG in [General] of setting.ini ("zh" or "en") wins; without it the system's language
// decides: Chinese on a Chinese system, English elsewhere.
Language windowLanguage()
{
    Language language = systemLanguage();
    const auto file = openSettingsFile();
    const SettingRow *row = settingRow(QStringLiteral("General"), QStringLiteral("LANG"));
    JobSettings settings;
    QString why;
    if (file->contains(row->key) && row->parse(file->value(row->key).toString(), &settings, &why))
        parseLanguage(settings.language, &language);
    return language;
}

const char kHelp[] =
    "Usage: corvane [Qt options]\n"
    "Writes firmware into NXP LPC microcontrollers: the window.\n"
    "\n"
    "Pick an Intel HEX file and a serial port (or tick \"Use Net\" for the network\n"
    "programmer), then press Program. The window reads setting.ini and corvane.json\n"
    "from its working directory and appends each job to corvane-log.csv there.\n"
    "corvane-cli runs the same job from the command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "Qt's own options (-platform, -style, ...) are accepted as well.\n";

// Answered before the application object exists, so they work without a display.
bool answerInfoOption(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("corvane %s\n", CORVANE_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (answerInfoOption(argc, argv))
        return 0;
    QApplication app(argc, argv);
    // Qt 5 keeps only the locale codec; translations and C strings are UTF-8 throughout.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("System"));
    if (!installLanguage(windowLanguage()))
        qDebug("the English translation is missing from this build; the texts stay Chinese");

    Dialog window;
    window.setWindowTitle(QStringLiteral("Corvane V3.01"));
    window.show();
    return app.exec();
}
