// SPDX-License-Identifier: GPL-2.0-or-later
// The network programmer: a UDP socket that relays the host's datagrams to the chip's serial
// line and sends each complete answer of the chip back as one datagram, to the address the last
// command came from. The speed of its serial line is the loop's to judge (SimLoop::boxLineBaud).
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <string>

namespace lpcsim {

class UdpFront {
public:
    UdpFront() = default;
    ~UdpFront();
    UdpFront(const UdpFront &) = delete;
    UdpFront &operator=(const UdpFront &) = delete;

    // address "IPV4:PORT"
    bool open(const std::string &address, std::string *error);
    int fd() const { return socket_; }
    uint16_t port() const;

    bool readDatagram(std::string *bytes);  // false when none was waiting
    void queue(const std::string &datagram, int64_t due) { out_.push_back({datagram, due}); }
    int64_t flush(int64_t now);  // sends what is due; next due time or -1
    bool idle() const { return out_.empty(); }
    int64_t lastDue() const { return out_.empty() ? 0 : out_.back().due; }

private:
    struct Pending {
        std::string bytes;
        int64_t due;
    };
    int socket_ = -1;
    bool havePeer_ = false;
    sockaddr_in peer_{};
    std::deque<Pending> out_;
};

}  // namespace lpcsim
