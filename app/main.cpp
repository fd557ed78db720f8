#include <QApplication>
#include <QDialog>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDialog window;
    window.setWindowTitle("Corvane V3.01");
    window.setFixedSize(417, 408);
    window.show();
    return app.exec();
}
