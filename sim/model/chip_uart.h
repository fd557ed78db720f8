// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's serial port as the protocol code sees it: what it sends (grouped into answers, so
// the network front can put one answer into one datagram), its line speed, the byte faults that
// act on the wire, and, on a timed line, when each byte leaves the TX pin: the chip's clock runs
// with the wall clock, is held up by flash operations (busy), and bytes follow one another at
// the line speed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/fault/fault_plan.h"

namespace lpcsim {

struct Datagram {
    std::string bytes;
    bool alone = false;  // never merged with neighbouring output
    double baud = 0;     // the line speed the bytes left at (a later speed change does not reach them)
    std::vector<int64_t> due;  // per byte: when it has left the TX pin (µs, the loop's clock)
};

class ChipUart {
public:
    explicit ChipUart(FaultPlan &faults) : faults_(faults) {}

    void send(const std::string &bytes);       // part of the current answer
    void sendAlone(const std::string &bytes);  // a datagram of its own on the network front
    void endAnswer();                          // what follows starts a new datagram

    bool hasOutput() const { return !pending_.empty(); }
    std::vector<Datagram> take();
    // As take(), but an answer still being written (e.g. the echo of half a line) stays.
    std::vector<Datagram> takeFinished();
    void discard();  // a reset: what was not sent yet is lost

    // The loop's clock before the chip gets input or runs. timed: bytes take their line time and
    // busy() holds the chip up; otherwise everything happens at `now`. fallbackBaud times bytes
    // sent before the chip has a speed of its own.
    void setClock(int64_t now, double fallbackBaud, bool timed);
    // The chip is busy (erasing, programming) for this long before its next step.
    void busy(int64_t micros);
    // When the chip can take its next input byte.
    int64_t busyUntil() const { return chipNow_; }
    // Whether a byte that reached the RX pin at `due` came while flash operations held the
    // chip up (the last stretch of busy() calls, back to back), when nothing could read the UART.
    bool arrivedWhileBusy(int64_t due) const { return timed_ && due >= busyFrom_ && due < busyEnd_; }

    // Applies the receive-side byte faults; false when the byte is lost.
    bool receiveFilter(uint8_t *byte);
    bool silent() const { return faults_.goesSilent && sent_ >= faults_.silentAfter; }

    // 0 until the ROM has measured the host's speed on "?" (autobaud).
    double baud() const { return baud_; }
    void setBaud(double baud) { baud_ = baud; }

private:
    void put(const std::string &bytes, bool alone);

    FaultPlan &faults_;
    std::vector<Datagram> pending_;
    bool answerOpen_ = false;
    uint64_t sent_ = 0;
    uint64_t received_ = 0;
    double baud_ = 0;
    bool timed_ = false;
    double fallbackBaud_ = 0;
    int64_t chipNow_ = 0;
    int64_t busyFrom_ = 0;  // the last stretch the chip was held up by flash operations
    int64_t busyEnd_ = 0;
    int64_t txFree_ = 0;  // when the TX pin has sent everything so far
};

}  // namespace lpcsim
