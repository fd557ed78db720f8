#include "app/fast_baud.h"

#include <QDebug>

#include "app/settings_file.h"
#include "job/isp_thread.h"

qint32 readFastBaud()
{
    auto settings = openSettingsFile();
    const QString key = QStringLiteral("FASTBAUD");
    if (!settings->contains(key))
        return ISP_thread::FAST_START_BAUD;
    bool number = false;
    const qint32 baud = settings->value(key).toString().trimmed().toInt(&number);
    if (!number || baud < ISP_thread::MIN_FAST_BAUD || baud > ISP_thread::MAX_FAST_BAUD) {
        qWarning() << "setting.ini: FASTBAUD is no line speed in baud, using"
                   << ISP_thread::FAST_START_BAUD;
        return ISP_thread::FAST_START_BAUD;
    }
    return baud;
}
