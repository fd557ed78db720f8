// SPDX-License-Identifier: GPL-2.0-or-later
// The bench's reset and ISP wiring: the [Reset] section of setting.ini. No section (or an
// empty one): the fixed DTR/RTS sequence.
#pragma once
#include "job/reset_wiring.h"

// Keys: RESET_LINE and ISP_LINE (DTR or RTS), RESET_INVERT and ISP_INVERT (0 or 1),
// RESET_PULSE_MS and RESET_WAIT_MS, RESET_MODE (auto or manual). A value that is not one of
// these keeps its default, with a warning; two pins on one line give the fixed sequence.
ResetWiring readResetWiring();
