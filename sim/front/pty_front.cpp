// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/front/pty_front.h"

#include "sim/front/pty_speed.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lpcsim {

PtyFront::~PtyFront()
{
    if (!linkPath_.empty())
        ::unlink(linkPath_.c_str());
    if (watch_ >= 0)
        ::close(watch_);
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool PtyFront::open(const std::string &linkPath, std::string *error)
{
    auto fail = [&](const std::string &what) {
        *error = what + ": " + std::strerror(errno);
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0)
        return fail("open " + slavePath_);
    // Raw from the start: a cooked slave would echo the chip's own answers back to it.
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B38400);
    ::tcsetattr(slave_, TCSANOW, &t);

    struct stat st{};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return fail(linkPath + " exists and is not a symlink");
        }
        ::unlink(linkPath.c_str());
    }
    if (::symlink(name, linkPath.c_str()) != 0)
        return fail("symlink " + linkPath);
    linkPath_ = linkPath;
    return true;
}

LineSettings PtyFront::hostSettings() const
{
    LineSettings s;
    termios t{};
    if (::tcgetattr(slave_, &t) != 0)
        return s;
    s.baud = ptyOutputSpeed(slave_);
    s.frame8N1 = (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB);
    return s;
}

bool PtyFront::watchOpens(std::string *error)
{
    // Set up after the simulator's own open of the slave, so only the host's opens are seen.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0 || ::inotify_add_watch(watch_, slavePath_.c_str(), IN_OPEN) < 0) {
        *error = "inotify on " + slavePath_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PtyFront::takeOpens()
{
    if (watch_ < 0)
        return false;
    alignas(inotify_event) char buffer[1024];
    bool opened = false;
    for (;;) {
        const ssize_t n = ::read(watch_, buffer, sizeof buffer);
        if (n <= 0)
            return opened;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            opened |= (event->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// A USB serial adapter (FTDI AN232B-04, "Data Throughput, Latency and Handshaking") sends what
// it received from the chip to the host when its latency timer has run out since the first byte
// of a burst, or at once when the bytes fill a USB packet (64 bytes, 2 of them the adapter's
// status: 62 of data on a full-speed FT232R).
void PtyFront::queue(uint8_t byte, int64_t due)
{
    lastOnLine_ = due;
    if (latency_ > 0) {
        constexpr int kPacketBytes = 62;
        if (due > burstRelease_ || burstBytes_ >= kPacketBytes) {
            burstRelease_ = due + latency_;
            burstBytes_ = 0;
        }
        if (++burstBytes_ == kPacketBytes) {
            // The packet is full: it goes now, with the bytes held before it.
            burstRelease_ = due;
            const size_t held = std::min<size_t>(out_.size(), kPacketBytes - 1);
            for (size_t i = out_.size() - held; i < out_.size(); ++i)
                out_[i].due = std::min(out_[i].due, due);
        }
        due = burstRelease_;
    }
    out_.push_back({byte, due});
}

void PtyFront::discardOutput()
{
    out_.clear();
    burstRelease_ = -1;
    burstBytes_ = 0;
    ::tcflush(slave_, TCIFLUSH);  // bytes written to the master that the host has not read
}

bool PtyFront::readHost(std::string *bytes)
{
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    bytes->assign(buffer, static_cast<size_t>(n));
    return true;
}

int64_t PtyFront::flush(int64_t now)
{
    char buffer[4096];
    size_t n = 0;
    while (n < out_.size() && n < sizeof buffer && out_[n].due <= now) {
        buffer[n] = static_cast<char>(out_[n].byte);
        ++n;
    }
    if (n > 0) {
        const ssize_t written = ::write(master_, buffer, n);
        if (written <= 0)
            return now + 10000;  // the slave's input queue is full: nobody reads; try later
        out_.erase(out_.begin(), out_.begin() + written);
    }
    return out_.empty() ? -1 : out_.front().due;
}

}  // namespace lpcsim
