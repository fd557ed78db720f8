// SPDX-License-Identifier: GPL-2.0-or-later
// A main window in a working directory of its own, with a settings file written beforehand
// and message boxes that are recorded and answered at once instead of waiting for a click.
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/dialog.h"
#include "app/ui_dialog.h"

struct RecordedBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class WindowBench {
public:
    // settings: keys as QSettings writes them, e.g. "COUNT" or "Ports/COM1".
    explicit WindowBench(const QVariantMap &settings = {})
    {
        QDir::setCurrent(dir.path());
        {
            QSettings file(QStringLiteral("setting.ini"), QSettings::IniFormat);
            file.setIniCodec("UTF8");
            for (auto it = settings.begin(); it != settings.end(); ++it)
                file.setValue(it.key(), it.value());
        }
        window = std::make_unique<Dialog>();
        window->setBoxRunner([this](QMessageBox::Icon icon, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons) {
            boxes.push_back({icon, title, text});
            if (whileBoxOpen)
                whileBoxOpen();
            return answer;
        });
    }
    ~WindowBench()
    {
        window.reset();  // before the directory goes
        QDir::setCurrent(QDir::tempPath());
    }

    Ui_Dialog &ui() const { return *window->form(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    QVariant stored(const QString &key) const
    {
        QSettings file(dir.filePath(QStringLiteral("setting.ini")), QSettings::IniFormat);
        file.setIniCodec("UTF8");
        return file.value(key);
    }
    // The lines of the job log (corvane-log.csv) after its header, line ends removed.
    QStringList jobLogLines() const
    {
        QFile file(dir.filePath(QStringLiteral("corvane-log.csv")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
    // Waits until the window's file check (its 500 ms timer) has run once more, so whatever it
    // does about the file's time has been done; false when it did not run within 3 s.
    bool fileChecked() const
    {
        for (QTimer *timer : window->findChildren<QTimer *>()) {
            if (timer->interval() == 500) {
                QSignalSpy ticks(timer, &QTimer::timeout);
                return ticks.wait(3000);
            }
        }
        return false;
    }
    // True once a job has ended and the window has handled everything it sent.
    bool idle() const { return !window->job().isRunning() && ui().Button_PROGRAM->isEnabled(); }

    QTemporaryDir dir;
    std::unique_ptr<Dialog> window;
    std::vector<RecordedBox> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<void()> whileBoxOpen;  // runs while a box is "open", before it is answered
};

// The modification time as the window stores it in LAST.
inline QString modifiedText(const QString &path)
{
    return QFileInfo(path).lastModified().toString();
}
