// SPDX-License-Identifier: GPL-2.0-or-later
// Low-latency mode of a Linux serial port (the driver's ASYNC_LOW_LATENCY flag). On an FTDI
// adapter it sets the latency timer to 1 ms, so each answer of the chip reaches the host
// about 1 ms after its last byte instead of up to 16 ms later. The flag goes back off when
// the port closes. Elsewhere (and on a driver that refuses, such as a pty) nothing changes.
#pragma once
#include <QString>
#include <functional>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif

class SerialLowLatency {
public:
#ifdef Q_OS_LINUX
    using Settings = serial_struct;
#else
    struct Settings {
        int flags = 0;
    };
#endif
    // The driver's whole settings of fd (TIOCGSERIAL and TIOCSSERIAL), replaceable in tests.
    // false with errno set when the driver refuses.
    struct Driver {
        std::function<bool(int fd, Settings *settings)> get;
        std::function<bool(int fd, const Settings &settings)> set;
    };
    static Driver systemDriver();

    explicit SerialLowLatency(Driver driver = systemDriver()) : driver(std::move(driver)) {}

    // Asks for low latency on fd. false with the reason when the driver refuses.
    bool enter(int fd, QString *why);
    // Turns the flag off again when enter() turned it on (nothing when enter() changed nothing).
    void leave();

private:
    Driver driver;
    int fd = -1;
};
