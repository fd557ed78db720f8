#include "app/crystal_setting.h"

#include <QDebug>

#include "app/settings_file.h"
#include "job/isp_thread.h"

int readCrystalKHz()
{
    auto settings = openSettingsFile();
    const QString key = QStringLiteral("CRYSTAL");
    if (!settings->contains(key)) {
        settings->setValue(key, ISP_thread::DEFAULT_CRYSTAL_KHZ);
        return ISP_thread::DEFAULT_CRYSTAL_KHZ;
    }
    bool number = false;
    const int kHz = settings->value(key).toString().trimmed().toInt(&number);
    if (!number || kHz < ISP_thread::MIN_CRYSTAL_KHZ || kHz > ISP_thread::MAX_CRYSTAL_KHZ) {
        qWarning() << "setting.ini: CRYSTAL is no crystal frequency in kHz, using"
                   << ISP_thread::DEFAULT_CRYSTAL_KHZ;
        return ISP_thread::DEFAULT_CRYSTAL_KHZ;
    }
    return kHz;
}
