// SPDX-License-Identifier: GPL-2.0-or-later
// The line speed the fast download asks our RAM loaders for: FASTBAUD in [General] of
// setting.ini. 115200, the speed every loader starts at, asks for nothing.
#pragma once
#include <QtGlobal>

// FASTBAUD when it holds a whole number of baud the job accepts, else 115200.
qint32 readFastBaud();
