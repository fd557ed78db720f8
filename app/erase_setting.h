// SPDX-License-Identifier: GPL-2.0-or-later
// What the erase stage clears: ERASE in [General] of setting.ini. "all" (the default) clears
// the whole flash (bank) for an image at its start; "used" only the sectors the image covers.
#pragma once

// True for ERASE=used (any case); false for "all" or a missing key, and with a warning for
// any other value.
bool readEraseUsedOnly();
