// SPDX-License-Identifier: GPL-2.0-or-later
// The line speed the host set on the pty, read with TCGETS2 so that a speed without a B
// constant (1875000 baud, set through BOTHER) comes back as the number it is. Apart from
// pty_front.cpp because the kernel's termios2 header clashes with the C library's termios.h.
#include "sim/front/pty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace lpcsim {

double ptyOutputSpeed(int fd)
{
    struct termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}

}  // namespace lpcsim
