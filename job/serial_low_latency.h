// SPDX-License-Identifier: GPL-2.0-or-later
// Low-latency mode of a Linux serial port (the driver's ASYNC_LOW_LATENCY flag). On an FTDI
// adapter it sets the latency timer to 1 ms, so each answer of the chip reaches the host
// about 1 ms after its last byte instead of up to 16 ms later. The old flags come back when
// the port closes. Elsewhere (and on a driver that refuses, such as a pty) nothing changes.
#pragma once
#include <QString>
#include <functional>

class SerialLowLatency {
public:
    // The serial_struct ioctls, replaceable in tests: get (TIOCGSERIAL) or set (TIOCSSERIAL)
    // the driver's flags word of fd. false with errno set when the driver refuses.
    struct Driver {
        std::function<bool(int fd, int *flags)> getFlags;
        std::function<bool(int fd, int flags)> setFlags;
    };
    static Driver systemDriver();

    explicit SerialLowLatency(Driver driver = systemDriver()) : driver(std::move(driver)) {}

    // Asks for low latency on fd. false with the reason when the driver refuses.
    bool enter(int fd, QString *why);
    // Puts back the flags found by enter() (nothing when enter() changed nothing).
    void leave();

private:
    Driver driver;
    int fd = -1;
    int oldFlags = 0;
};
