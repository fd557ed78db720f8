// SPDX-License-Identifier: GPL-2.0-or-later
// The English translation misses no operator text. lupdate runs over the sources as they are
// now, so a text added later without its translation (or without the marking lupdate needs)
// fails here rather than showing up in Chinese on an English bench.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QTest>

#include "i18n/language.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"

namespace {

bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x2E80)  // CJK radicals and everything above: ideographs, full-width forms
            return true;
    return false;
}

}  // namespace

class TranslationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everySourceTextIsTranslated();
    void everyErrorTextIsTranslated();
    void cliLanguageChoice_data();
    void cliLanguageChoice();
};

void TranslationTest::initTestCase()
{
    QVERIFY(installLanguage(Language::English));
}

void TranslationTest::everySourceTextIsTranslated()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ts = dir.filePath(QStringLiteral("corvane_en.ts"));
    QVERIFY(QFile::copy(QStringLiteral(TRANSLATION_TS), ts));
    QFile::setPermissions(ts, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString root = QStringLiteral(SOURCE_ROOT);
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE_PATH),
                  {"-I", root, "-locations", "none", "-source-language", "zh_CN",
                   "-target-language", "en", root + "/app", root + "/cli", root + "/job", "-ts", ts});
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    QFile file(ts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context, source;
    QStringList missing;
    int messages = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            ++messages;
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            const QString text = xml.readElementText();
            // Texts no longer in the sources ("vanished", "obsolete") do no harm.
            if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                continue;
            if (type == QLatin1String("unfinished") || text.isEmpty() || hasChinese(text))
                missing << context + QStringLiteral(": ") + source;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(messages > 0, "lupdate found no texts");
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("not translated in i18n/corvane_en.ts:\n  ")
                        + missing.join(QStringLiteral("\n  "))));
}

// A row of the error table whose text lupdate cannot see (not marked QT_TRANSLATE_NOOP in
// the context errorText looks in) stays Chinese although the .ts looks complete.
void TranslationTest::everyErrorTextIsTranslated()
{
    ISP_thread job;
    QStringList chinese;
    for (int code = 0; code < 0x10000; ++code) {
        if (!errorMessageUtf8(code))
            continue;
        const QString text = job.errorText(code);
        if (text.isEmpty() || hasChinese(text))
            chinese << QStringLiteral("0x%1 %2").arg(code, 4, 16, QLatin1Char('0')).arg(text);
    }
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
}

void TranslationTest::cliLanguageChoice_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("language");
    QTest::newRow("zh") << "zh" << true << int(Language::Chinese);
    QTest::newRow("EN") << "EN" << true << int(Language::English);
    QTest::newRow("fr") << "fr" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TranslationTest::cliLanguageChoice()
{
    QFETCH(QString, argument);
    QFETCH(bool, valid);
    QFETCH(int, language);
    Language parsed = Language::Chinese;
    QCOMPARE(parseLanguage(argument, &parsed), valid);
    if (valid)
        QCOMPARE(int(parsed), language);
}

QTEST_GUILESS_MAIN(TranslationTest)
#include "test_translation.moc"
