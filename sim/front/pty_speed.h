// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace lpcsim {

// The output speed set on a tty in baud, 0 when it cannot be read.
double ptyOutputSpeed(int fd);

}  // namespace lpcsim
