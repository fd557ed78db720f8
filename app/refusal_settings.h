// SPDX-License-Identifier: GPL-2.0-or-later
// Settings in [General] of setting.ini that decide what the job refuses before anything on the
// chip changes, and how long it looks for a chip:
//   EXPECT_PART       parts the bench may program (LPC1769, 0x26113F37, LPC176*; commas between);
//                     empty or missing: any part
//   CHECK_VECTORS     1 (default): hold the image's first words against the part; 0: do not
//   DETECT_TIMEOUT_S  seconds detection probes for a chip; 0 or missing: the probe loop's count
#pragma once
#include <QStringList>

struct RefusalSettings {
    QStringList expectedParts;
    bool checkVectors = true;
    int detectTimeoutS = 0;
};

RefusalSettings readRefusalSettings();
