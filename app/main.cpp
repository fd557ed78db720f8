#include <QApplication>
#include <QDebug>
#include <QTextCodec>

#include "app/dialog.h"
#include "app/settings_file.h"
#include "i18n/language.h"

namespace {

// LANG in [General] of setting.ini ("zh" or "en") wins; without it the system's language
// decides: Chinese on a Chinese system, English elsewhere.
Language windowLanguage()
{
    Language language = systemLanguage();
    parseLanguage(openSettingsFile()->value(QStringLiteral("LANG")).toString(), &language);
    return language;
}

}  // namespace

int main(int argc, char *argv[])
{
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
