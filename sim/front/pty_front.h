// SPDX-License-Identifier: GPL-2.0-or-later
// The serial side: a pseudo-terminal whose slave the host opens like a serial port (through a
// symlink at a path the caller chooses). The host's line settings on the slave (speed, 8N1) are
// read back so the chip can tell a matching line from a mismatched one. DTR and RTS do not cross
// a pty; a board whose DTR/RTS circuit resets the chip on every open is modelled by watching the
// slave being opened (watchOpens).
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace lpcsim {

struct LineSettings {
    double baud = 0;
    bool frame8N1 = true;
};

class PtyFront {
public:
    PtyFront() = default;
    ~PtyFront();
    PtyFront(const PtyFront &) = delete;
    PtyFront &operator=(const PtyFront &) = delete;

    bool open(const std::string &linkPath, std::string *error);
    int fd() const { return master_; }
    const std::string &slavePath() const { return slavePath_; }
    LineSettings hostSettings() const;

    // Reports each open of the slave by the host through openFd() (readable after an open).
    bool watchOpens(std::string *error);
    int openFd() const { return watch_; }
    // True when the host opened the slave since the last call.
    bool takeOpens();
    // Forgets what the chip said that the host has not read yet (queued or in the tty).
    void discardOutput();

    // Reads what the host wrote; false when nothing was there.
    bool readHost(std::string *bytes);
    // Holds the chip's bytes as a USB serial adapter's latency timer does (0: passed on as they
    // arrive). Microseconds.
    void setReplyLatency(int64_t micros) { latency_ = micros; }
    // Queues bytes for the host, each due at the time it has crossed the line (microseconds,
    // monotonic); with a reply latency it reaches the host later.
    void queue(uint8_t byte, int64_t due);
    // Writes the bytes that are due; returns the time the next one is due, or -1.
    int64_t flush(int64_t now);
    bool idle() const { return out_.empty(); }
    // When the last queued byte has crossed the line (not when the adapter passes it on).
    int64_t lastDue() const { return out_.empty() ? 0 : lastOnLine_; }

private:
    struct Pending {
        uint8_t byte;
        int64_t due;
    };
    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees a hang-up between host sessions
    int watch_ = -1;  // inotify descriptor watching the slave device for opens
    std::string slavePath_;
    std::string linkPath_;
    std::deque<Pending> out_;
    int64_t lastOnLine_ = 0;
    int64_t latency_ = 0;
    int64_t burstRelease_ = -1;  // when the adapter passes on the burst it holds
    int burstBytes_ = 0;
};

}  // namespace lpcsim
