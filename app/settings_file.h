// "setting.ini" in the working directory. Every read or write opens the file on its own and
// writes it back when the returned object goes away; nothing stays open between calls.
#pragma once
#include <QSettings>
#include <memory>

std::unique_ptr<QSettings> openSettingsFile();
