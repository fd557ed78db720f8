#include <QApplication>
#include <QTextCodec>

#include "app/dialog.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Qt 5 keeps only the locale codec; translations and C strings are UTF-8 throughout.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("System"));

    Dialog window;
    window.setWindowTitle(QStringLiteral("Corvane V3.01"));
    window.show();
    return app.exec();
}
