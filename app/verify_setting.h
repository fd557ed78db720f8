// SPDX-License-Identifier: GPL-2.0-or-later
// VERIFY in [General] of setting.ini: 0 turns off the whole-image verification after the write.
#pragma once

bool readVerifySetting();  // true unless VERIFY holds 0
