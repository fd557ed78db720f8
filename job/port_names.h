// SPDX-License-Identifier: GPL-2.0-or-later
// Serial port names. The window lists ports as "COM n" and has always handed the job the
// Windows device name "\\.\COMn"; on Linux both map to a device file.
#pragma once
#include <QString>

// The device for port number n when the settings name none: /dev/ttyUSB(n-1) on Linux,
// "\\.\COMn" on Windows; empty for n < 1.
QString serialDeviceForComNumber(int n);

// The device to open for a name as the window gives it: "\\.\COMn" and "COMn" become
// serialDeviceForComNumber(n) on Linux; any other name (a device path) is used unchanged.
QString resolveSerialPortName(const QString &name);
