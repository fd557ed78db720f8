// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/front/udp_front.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lpcsim {

UdpFront::~UdpFront()
{
    if (socket_ >= 0)
        ::close(socket_);
}

bool UdpFront::open(const std::string &address, std::string *error)
{
    const auto colon = address.rfind(':');
    sockaddr_in local{};
    local.sin_family = AF_INET;
    char *end = nullptr;
    const long port = colon == std::string::npos ? -1 : std::strtol(address.c_str() + colon + 1, &end, 10);
    if (colon == std::string::npos || port < 0 || port > 65535 || *end != '\0'
        || ::inet_pton(AF_INET, address.substr(0, colon).c_str(), &local.sin_addr) != 1) {
        *error = "--udp expects IPV4:PORT, got '" + address + "'";
        return false;
    }
    local.sin_port = htons(static_cast<uint16_t>(port));
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (socket_ < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(socket_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        *error = "bind " + address + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

uint16_t UdpFront::port() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(socket_, reinterpret_cast<sockaddr *>(&local), &length);
    return ntohs(local.sin_port);
}

bool UdpFront::readDatagram(std::string *bytes)
{
    char buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
    if (n < 0)
        return false;
    peer_ = from;
    havePeer_ = true;
    bytes->assign(buffer, static_cast<size_t>(n));
    return true;
}

int64_t UdpFront::flush(int64_t now)
{
    while (!out_.empty() && out_.front().due <= now) {
        if (havePeer_)
            ::sendto(socket_, out_.front().bytes.data(), out_.front().bytes.size(), 0,
                     reinterpret_cast<const sockaddr *>(&peer_), sizeof peer_);
        out_.pop_front();
    }
    return out_.empty() ? -1 : out_.front().due;
}

}  // namespace lpcsim
