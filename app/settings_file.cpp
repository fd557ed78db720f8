#include "app/settings_file.h"

std::unique_ptr<QSettings> openSettingsFile()
{
    auto settings = std::make_unique<QSettings>(QStringLiteral("setting.ini"), QSettings::IniFormat);
    settings->setIniCodec("UTF8");
    return settings;
}
