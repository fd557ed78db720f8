// The chip's serial port as the protocol code sees it: what it sends (grouped into answers, so
// the network front can put one answer into one datagram), its line speed, and the byte faults
// that act on the wire.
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
};

class ChipUart {
public:
    explicit ChipUart(FaultPlan &faults) : faults_(faults) {}

    void send(const std::string &bytes);       // part of the current answer
    void sendAlone(const std::string &bytes);  // a datagram of its own on the network front
    void endAnswer();                          // what follows starts a new datagram

    bool hasOutput() const { return !pending_.empty(); }
    std::vector<Datagram> take();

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
};

}  // namespace lpcsim
