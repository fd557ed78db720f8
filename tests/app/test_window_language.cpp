// SPDX-License-Identifier: GPL-2.0-or-later
// The window in Chinese and in English: still 417 x 408, and no text cut off, whatever stage
// message the job shows. The stage messages are read from the translation file, so a new
// one is measured as soon as it is there.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QTest>

#include "i18n/language.h"
#include "tests/app/window_bench.h"

namespace {

// The job's stage messages ("文件转换...", "程序下载...成功" ...) as the .ts lists them.
QStringList stageMessages()
{
    QFile file(QStringLiteral(TRANSLATION_TS));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QStringList messages;
    QString context;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source") && context == QLatin1String("ISP_thread")) {
            const QString source = xml.readElementText();
            if (source.contains(QLatin1String("...")))
                messages << source;
        }
    }
    return messages;
}

}  // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void fitsInBothLanguages_data();
    void fitsInBothLanguages();
};

void WindowLanguageTest::fitsInBothLanguages_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void WindowLanguageTest::fitsInBothLanguages()
{
    QFETCH(bool, english);
    QTranslator translator;
    if (english) {
        installLanguage(Language::Chinese);  // registers the embedded resource
        QVERIFY(translator.load(QStringLiteral(":/i18n/corvane_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    const QStringList stages = stageMessages();
    QVERIFY(stages.size() >= 13);

    WindowBench bench;
    Dialog &w = *bench.window;
    Ui_Dialog &ui = bench.ui();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ui.label_VER->setText(QStringLiteral("V11.2"));
    ui.label_TIME->setText(QStringLiteral("999"));
    ui.label_COUNT->setText(QStringLiteral("99999"));
    for (const QString &source : stages) {
        const QString shown = QCoreApplication::translate("ISP_thread", source.toUtf8().constData());
        QCOMPARE(english, shown != source);
        w.FindMessage(shown);
        w.layout()->activate();
        QCOMPARE(w.size(), QSize(417, 408));
        const auto widgets = w.findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            if (!qobject_cast<QLabel *>(widget) && !qobject_cast<QAbstractButton *>(widget))
                continue;
            // The server label's width depends on the address in setting.ini, not the language.
            if (widget == ui.label_ip)
                continue;
            QVERIFY2(widget->width() >= widget->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 \"%2\" is %3 px wide, needs %4")
                                    .arg(widget->objectName(), widget->property("text").toString())
                                    .arg(widget->width()).arg(widget->sizeHint().width())));
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(WindowLanguageTest)
#include "test_window_language.moc"
