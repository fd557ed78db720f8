// SPDX-License-Identifier: GPL-2.0-or-later
// The two code read protection switches in [General] of setting.ini, read at each press of
// Program: ALLOW_LOCK=1 writes images whose CRP3/NO_ISP word shuts the chip's ISP for good,
// UNLOCK_ERASE=1 erases a read-protected chip completely and programs it. Anything but 1 is off.
#pragma once

bool readAllowLock();
bool readUnlockErase();
