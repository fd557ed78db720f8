// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/serial_low_latency.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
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
    // The whole serial_struct is read again before each write so the other fields stay as the
    // driver has them.
    return {[](int fd, int *flags) {
                serial_struct info{};
                if (ioctl(fd, TIOCGSERIAL, &info) != 0)
                    return false;
                *flags = info.flags;
                return true;
            },
            [](int fd, int flags) {
                serial_struct info{};
                if (ioctl(fd, TIOCGSERIAL, &info) != 0)
                    return false;
                info.flags = flags;
                return ioctl(fd, TIOCSSERIAL, &info) == 0;
            }};
#else
    return {[](int, int *) { errno = ENOTSUP; return false; }, [](int, int) { errno = ENOTSUP; return false; }};
#endif
}

bool SerialLowLatency::enter(int port, QString *why)
{
    fd = -1;
    int flags = 0;
    if (!driver.getFlags(port, &flags)) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (flags & kLowLatency)
        return true;  // already on: nothing to put back
    if (!driver.setFlags(port, flags | kLowLatency)) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    fd = port;
    oldFlags = flags;
    return true;
}

void SerialLowLatency::leave()
{
    if (fd < 0)
        return;
    driver.setFlags(fd, oldFlags);
    fd = -1;
}
