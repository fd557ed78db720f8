// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/serial_low_latency.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/ioctl.h>
#endif

namespace {
#ifdef Q_OS_LINUX
constexpr int kLowLatency = ASYNC_LOW_LATENCY;
#else
constexpr int kLowLatency = 1 << 13;
#endif
}  // namespace

SerialLowLatency::Driver SerialLowLatency::systemDriver()
{
#ifdef Q_OS_LINUX
    return {[](int fd, Settings *settings) { return ioctl(fd, TIOCGSERIAL, settings) == 0; },
            [](int fd, const Settings &settings) {
                Settings copy = settings;  // the ioctl's argument is not const
                return ioctl(fd, TIOCSSERIAL, &copy) == 0;
            }};
#else
    return {[](int, Settings *) { errno = ENOTSUP; return false; },
            [](int, const Settings &) { errno = ENOTSUP; return false; }};
#endif
}

// Each write takes the settings just read, with the flag alone changed: the structure also
// carries the port's base clock, custom divisor and closing waits, which the port's own speed
// changes may have set in the meantime and which must stay as the driver has them.
bool SerialLowLatency::enter(int port, QString *why)
{
    fd = -1;
    Settings settings{};
    if (!driver.get(port, &settings)) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (settings.flags & kLowLatency)
        return true;  // already on: nothing to put back
    settings.flags |= kLowLatency;
    if (!driver.set(port, settings)) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    fd = port;
    return true;
}

void SerialLowLatency::leave()
{
    if (fd < 0)
        return;
    Settings settings{};
    if (driver.get(fd, &settings)) {
        settings.flags &= ~kLowLatency;
        driver.set(fd, settings);
    }
    fd = -1;
}
