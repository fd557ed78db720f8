// SPDX-License-Identifier: GPL-2.0-or-later
// Why a serial port would not open: on Linux the usual reason is that the user is not in the
// group that owns the device (dialout on Debian), which an operator can mend, unlike a port
// that is missing or held by another program.
#pragma once
#include <QString>

// True when the device exists but this user may not both read and write it.
bool lacksPortRights(const QString &device);
// The programs that hold device open, as "pid 1234 (minicom)", from /proc; empty when none is
// found or the system does not tell.
QString portHolders(const QString &device);
