// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/bench_identity.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

QString defaultBenchName()
{
    return QSysInfo::machineHostName();
}

QString currentUserName()
{
    // The account the process runs as, not what the environment claims.
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}
