// SPDX-License-Identifier: GPL-2.0-or-later
// The language of the operator texts. The sources hold the Chinese texts, so Chinese needs
// no translation; English comes from the translation embedded in the program.
#pragma once
#include <QString>

enum class Language { Chinese, English };

// Chinese when the system's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) is Chinese, else
// English.
Language systemLanguage();
// "zh" or "en" (letter case ignored); false for anything else.
bool parseLanguage(const QString &text, Language *language);
// Makes every later tr() of this process answer in language. Call it once, after the
// application object exists and before any text is shown. False when the embedded English
// translation cannot be loaded (the texts then stay Chinese).
bool installLanguage(Language language);
