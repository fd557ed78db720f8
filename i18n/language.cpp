// SPDX-License-Identifier: GPL-2.0-or-later
#include "i18n/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

bool loadEmbeddedEnglish(QTranslator *translator)
{
    return translator->load(QStringLiteral(":/i18n/corvane_en.qm"));
}

}  // namespace

Language systemLanguage()
{
    // The user-interface languages follow LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as gettext
    // programs do; the first one decides.
    const QStringList languages = QLocale::system().uiLanguages();
    const bool chinese = !languages.isEmpty()
                         && QLocale(languages.first()).language() == QLocale::Chinese;
    return chinese ? Language::Chinese : Language::English;
}

bool parseLanguage(const QString &text, Language *language)
{
    const QString name = text.trimmed().toLower();
    if (name == QLatin1String("zh"))
        *language = Language::Chinese;
    else if (name == QLatin1String("en"))
        *language = Language::English;
    else
        return false;
    return true;
}

bool installLanguage(Language language)
{
    // The resource sits in a static library: register it by hand, the linker may have
    // dropped its automatic initialiser.
    Q_INIT_RESOURCE(translations);
    if (language == Language::Chinese)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!loadEmbeddedEnglish(translator)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
