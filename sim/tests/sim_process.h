// SPDX-License-Identifier: GPL-2.0-or-later
// Starts the lpcsim binary as the host's tests do, and talks to its fronts.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

inline int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

class SimProcess {
public:
    // Starts lpcsim with args and waits for its "ready" line.
    explicit SimProcess(const std::vector<std::string> &args)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            std::vector<char *> argv;
            std::string binary = LPCSIM_BINARY;
            argv.push_back(binary.data());
            std::vector<std::string> copy = args;
            for (auto &a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        stdout_ = out[0];
        std::string text;
        const int64_t deadline = nowMs() + 5000;
        while (text.find("ready\n") == std::string::npos && nowMs() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                text.append(buffer, static_cast<size_t>(n));
            }
        }
        ready_ = text.find("ready\n") != std::string::npos;
        const auto at = text.find("udp port ");
        if (at != std::string::npos)
            udpPort_ = static_cast<uint16_t>(std::atoi(text.c_str() + at + 9));
    }
    ~SimProcess()
    {
        if (pid_ > 0 && !exited_)
            stop();
        if (stdout_ >= 0)
            ::close(stdout_);
    }

    bool ready() const { return ready_; }
    uint16_t udpPort() const { return udpPort_; }
    void signal(int number) { ::kill(pid_, number); }

    // SIGTERM and wait; returns the exit status (-1 when it had to be killed).
    int stop() { signal(SIGTERM); return wait(5000); }
    // Waits for the process to end by itself; -1 after the time-out (it is then killed).
    int wait(int timeoutMs)
    {
        const int64_t deadline = nowMs() + timeoutMs;
        int status = 0;
        while (nowMs() < deadline) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return -1;
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    bool ready_ = false;
    bool exited_ = false;
    uint16_t udpPort_ = 0;
};

// The host side of the pty: a raw 8N1 serial port at a chosen speed.
class SerialPort {
public:
    explicit SerialPort(const std::string &path) { fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    ~SerialPort()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    void setSpeed(speed_t speed, bool twoStopBits = false)
    {
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, speed);
        if (twoStopBits)
            t.c_cflag |= CSTOPB;
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    void write(const std::string &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Reads until `until` has arrived (or, when empty, until the time-out).
    std::string read(int timeoutMs, const std::string &until = std::string())
    {
        std::string text;
        const int64_t deadline = nowMs() + timeoutMs;
        while (nowMs() < deadline && (until.empty() || text.find(until) == std::string::npos)) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                char buffer[4096];
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, static_cast<size_t>(n));
            }
        }
        return text;
    }

private:
    int fd_ = -1;
};

// The host side of the network link: one UDP socket on the loopback.
class UdpPeer {
public:
    explicit UdpPeer(uint16_t serverPort)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        server_.sin_family = AF_INET;
        server_.sin_port = htons(serverPort);
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local);
    }
    ~UdpPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    void send(const std::string &bytes)
    {
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&server_), sizeof server_);
    }
    // Every datagram that arrives within the time-out; stops early after `count` datagrams.
    std::vector<std::string> receive(int timeoutMs, size_t count = SIZE_MAX)
    {
        std::vector<std::string> datagrams;
        const int64_t deadline = nowMs() + timeoutMs;
        while (datagrams.size() < count) {
            const int64_t left = deadline - nowMs();
            if (left <= 0)
                break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n >= 0)
                datagrams.emplace_back(buffer, static_cast<size_t>(n));
        }
        return datagrams;
    }

private:
    int fd_ = -1;
    sockaddr_in server_{};
};

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string tempDir()
{
    char pattern[] = "/tmp/lpcsim-test-XXXXXX";
    const char *dir = ::mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

}  // namespace simtest
