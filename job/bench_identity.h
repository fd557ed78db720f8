// SPDX-License-Identifier: GPL-2.0-or-later
// Who programs: the bench (the operator's name for the station, else the machine's host
// name) and the system user the job runs as. Both go with every serial number and record.
#pragma once
#include <QString>

QString defaultBenchName();
QString currentUserName();
