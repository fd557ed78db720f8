// SPDX-License-Identifier: GPL-2.0-or-later
// The serial device the window hands the job for an entry of its COM list.
#pragma once
#include <QString>

// The [Ports] override COMn from setting.ini when present (e.g. COM1=/dev/ttyACM0 or a pty
// path), else "\\.\COMn", which the job's link maps to the platform's device
// (job/port_names.h). n is the entry's index + 1.
QString serialPortForComNumber(int n);
