// SPDX-License-Identifier: GPL-2.0-or-later
// One open connection to the chip: a serial port, or the network programmer over UDP.
// The ISP channel (isp_channel.cpp) runs the same receive, send and reset rules over both;
// the two links differ only in the ways LinkShape names.
#pragma once
#include <QString>

struct LinkShape {
    // Serial: the chip's answer is a byte stream, and a receive counts line feeds or bytes.
    // UDP: the network programmer sends the whole answer to one command as one datagram, which
    // is the reply whatever it holds.
    bool replyIsDatagram;
    // Largest single write; 0 = a block goes out in one write. The network programmer takes
    // datagrams of at most 1024 bytes and needs 10 ms between them to pass each on to the chip.
    int maxWrite;
    int pauseBetweenWritesMs;
    // The line's speed is ours to set (serial); the network programmer runs its line to the
    // chip at a speed of its own.
    bool speedIsOurs;
    // The chip's reset and boot-select pins hang on our modem lines (serial); the network
    // programmer cannot restart the chip.
    bool resetIsOurs;
};

// Why a link would not open, as far as the system tells: what the operator can do differs.
struct OpenFailure {
    enum Kind { Other, Missing, Busy, NoPermission };
    Kind kind = Other;
    QString holder;  // Busy: the program holding the device ("pid 1234 minicom"), when known
};

inline constexpr LinkShape kSerialShape{false, 0, 0, true, true};
inline constexpr LinkShape kUdpShape{true, 1024, 10, false, false};

class JobLink {
public:
    // read() results that carry no bytes.
    static constexpr int kNothing = -1;  // nothing has arrived
    static constexpr int kBroken = -2;   // the link has failed for good (adapter pulled out)

    virtual ~JobLink() = default;

    virtual LinkShape shape() const = 0;
    // Opens the link; false with a reason in *why when it cannot be opened.
    virtual bool open(QString *why) = 0;
    // After open() failed: why, sorted for the operator.
    virtual OpenFailure openFailure() const { return {}; }
    virtual void close() = 0;
    // Modem lines (serial only). A line the device cannot drive (a pty) is left alone.
    virtual void setDtr(bool) {}
    virtual void setRts(bool) {}
    virtual void setSpeed(int) {}
    // Lets go of output that is still queued, then throws away input that is waiting; over UDP
    // at most one datagram from the peer.
    virtual void drain() = 0;
    // One write (serial) or one datagram (UDP); failures are not reported.
    virtual void write(const char *data, int length) = 0;
    // Serial: at most one byte, waiting about 1 ms for it. UDP: the next datagram from the peer,
    // cut to capacity (it may be empty). Returns the bytes stored, kNothing or kBroken.
    virtual int read(char *buffer, int capacity) = 0;
    // Waits at most ms for input to arrive, without spinning; false when the time ran out with
    // nothing there. A link whose read() waits by itself (serial: about 1 ms) returns true at once.
    virtual bool waitForInput(int /*ms*/) { return true; }
};
