// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/front/sim_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/front/clock.h"
#include "sim/model/line_speed.h"

namespace lpcsim {

namespace {

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t reportRequested = 0;
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    if (number == SIGUSR1)
        reportRequested = 1;
    else
        stopRequested = 1;
    const int saved = errno;
    const char c = 0;
    if (signalPipe[1] >= 0 && ::write(signalPipe[1], &c, 1) < 0) {
        // the loop wakes up at its next timeout anyway
    }
    errno = saved;
}

constexpr int kIdlePollMs = 200;
constexpr int64_t kExitDrainLimitUs = 5000000;  // bounded wait for paced output at exit
constexpr double kDefaultLineBaud = 38400;

}  // namespace

SimLoop::SimLoop(Chip &chip, Report &report, PtyFront *pty, UdpFront *udp, const LoopSettings &settings)
    : chip_(chip), report_(report), pty_(pty), udp_(udp), settings_(settings), board_(settings.wiring)
{
    if (settings_.wiring.given)
        chip_.startInApplication();
}

bool SimLoop::installSignalHandlers(std::string *error)
{
    if (::pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGHUP})
        ::sigaction(s, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

double SimLoop::chipOrDefaultBaud() const
{
    return chip_.uart().baud() > 0 ? chip_.uart().baud() : kDefaultLineBaud;
}

// The network programmer's serial line to the chip. While the chip runs its boot ROM's ISP
// dialogue the box keeps the speed it synchronised at: no speed change travels over UDP, so
// a "B" the host sends leaves the chip at a speed the box does not use. Once a program runs
// (a RAM loader's fast download) or the new boot answers, the box follows the chip's speed;
// 0 stands for that.
double SimLoop::boxLineBaud() const
{
    return chip_.mode() == Chip::Mode::RomIsp ? kDefaultLineBaud : 0;
}

void SimLoop::readPty(int64_t now)
{
    std::string bytes;
    while (pty_->readHost(&bytes)) {
        const LineSettings line = pty_->hostSettings();
        const int64_t step = settings_.pace ? characterMicros(line.baud > 0 ? line.baud : kDefaultLineBaud) : 0;
        for (char c : bytes) {
            auto byte = static_cast<uint8_t>(c);
            if (!line.frame8N1)
                byte = garble(byte);  // parity or stop bits the chip's 8N1 UART does not expect
            lastInDue_ = std::max(now, lastInDue_) + step;
            incoming_.push_back({byte, settings_.pace ? lastInDue_ : now, line.baud, Front::Pty});
        }
    }
}

void SimLoop::readUdp(int64_t now)
{
    std::string bytes;
    while (udp_->readDatagram(&bytes)) {
        const double boxBaud = boxLineBaud();
        const int64_t step = settings_.pace ? characterMicros(boxBaud > 0 ? boxBaud : chipOrDefaultBaud()) : 0;
        for (char c : bytes) {
            lastInDue_ = std::max(now, lastInDue_) + step;
            // Baud 0: the box sends at whatever speed the chip uses, which never mismatches.
            incoming_.push_back({static_cast<uint8_t>(c), settings_.pace ? lastInDue_ : now, boxBaud, Front::Udp});
        }
    }
}

void SimLoop::setChipClock(int64_t now)
{
    double lineBaud = kDefaultLineBaud;
    if (pty_ && pty_->hostSettings().baud > 0)
        lineBaud = pty_->hostSettings().baud;
    chip_.uart().setClock(now, lineBaud, settings_.pace);
}

void SimLoop::deliver(int64_t now)
{
    setChipClock(now);
    // A chip busy erasing or programming takes its next byte only when it is done.
    while (!incoming_.empty() && incoming_.front().due <= now && chip_.uart().busyUntil() <= now) {
        const Incoming in = incoming_.front();
        incoming_.pop_front();
        if (in.front != active_) {
            // Answers still waiting belong to the front that asked.
            collectOutput(now, true);
            active_ = in.front;
        }
        // A chip wired to the host's lines enters ISP when the host's trace shows it reset that way.
        if (settings_.wiring.given && board_.ispEntrySeen())
            resetChip("the host's " + settings_.wiring.resetLine + "/" + settings_.wiring.ispLine
                      + " reset it with the ISP pin held");
        chip_.receive(in.byte, in.baud, chip_.uart().arrivedWhileBusy(in.due));
    }
}

void SimLoop::collectOutput(int64_t now, bool force)
{
    ChipUart &uart = chip_.uart();
    if (!uart.hasOutput())
        return;
    if (active_ == Front::Udp) {
        const bool inputPending = std::any_of(incoming_.begin(), incoming_.end(),
                                              [](const Incoming &i) { return i.front == Front::Udp; });
        if (!force && (!chip_.quiescent() || inputPending))
            return;  // the answer is not complete yet
        // The ROM's echo of a line not yet ended waits for the answer it belongs to; a RAM
        // program's answer is complete once it waits for input.
        const bool romWriting = chip_.mode() == Chip::Mode::RomIsp || chip_.mode() == Chip::Mode::NewBoot;
        // The box forwards an answer once its last byte has arrived from the chip, as its
        // UART heard it.
        const double boxBaud = boxLineBaud();
        for (auto &d : force || !romWriting ? uart.take() : uart.takeFinished()) {
            if (!speedsMatch(boxBaud, d.baud))
                for (char &c : d.bytes)
                    c = static_cast<char>(garble(static_cast<uint8_t>(c)));
            udp_->queue(d.bytes, std::max({now, udp_->lastDue(), d.due.empty() ? now : d.due.back()}));
        }
        return;
    }
    if (active_ == Front::Pty) {
        const LineSettings line = pty_->hostSettings();
        for (auto &d : uart.take()) {
            // Each answer travels at the speed the chip had when it sent it: a chip that changes
            // speed right after answering must not garble that answer.
            const bool garbled = !line.frame8N1 || !speedsMatch(line.baud, d.baud);
            for (size_t i = 0; i < d.bytes.size(); ++i) {
                const auto byte = static_cast<uint8_t>(d.bytes[i]);
                pty_->queue(garbled ? garble(byte) : byte, std::max({now, pty_->lastDue(), d.due[i]}));
            }
        }
        return;
    }
    uart.take();  // nobody has spoken to the chip yet
}

void SimLoop::resetChip(const std::string &why)
{
    // Nothing said before the reset reaches the host after it.
    incoming_.clear();
    if (pty_)
        pty_->discardOutput();
    chip_.resetToBootloader(why);
    programStartedAt_ = -1;
}

// With --reset-after-run: resets the chip once the program has run long enough; returns when
// the next reset is due, or -1.
int64_t SimLoop::runResetDue(int64_t now)
{
    if (settings_.resetAfterRunMs <= 0)
        return -1;
    if (chip_.programsStarted() != programsSeen_) {
        programsSeen_ = chip_.programsStarted();
        programStartedAt_ = now;
    }
    if (programStartedAt_ < 0)
        return -1;
    const int64_t due = programStartedAt_ + int64_t{settings_.resetAfterRunMs} * 1000;
    if (now < due)
        return due;
    programStartedAt_ = -1;
    // A program that already gave the chip back to its ROM bootloader is left alone.
    if (chip_.mode() != Chip::Mode::RomIsp && chip_.mode() != Chip::Mode::NewBoot)
        resetChip(std::to_string(settings_.resetAfterRunMs) + " ms after the program started");
    return -1;
}

bool SimLoop::writeReport()
{
    if (settings_.reportPath.empty())
        return true;
    std::string error;
    if (!lpcsim::writeReport(settings_.reportPath, settings_.model, report_, chip_.memory(), &error)) {
        std::fprintf(stderr, "lpcsim: %s\n", error.c_str());
        return false;
    }
    return true;
}

int SimLoop::run()
{
    bool stopping = false;
    int64_t stopDeadline = 0;
    for (;;) {
        int64_t now = monotonicMicros();
        if (reportRequested) {
            reportRequested = 0;
            writeReport();
        }
        if (stopRequested)
            break;

        deliver(now);
        setChipClock(now);
        const bool busy = chip_.run();
        collectOutput(now, stopping);

        int64_t next = -1;
        auto consider = [&](int64_t due) {
            if (due >= 0 && (next < 0 || due < next))
                next = due;
        };
        if (pty_)
            consider(pty_->flush(now));
        if (udp_)
            consider(udp_->flush(now));
        if (!incoming_.empty())
            consider(std::max(incoming_.front().due, chip_.uart().busyUntil()));
        consider(runResetDue(now));

        if (settings_.exitOnRestart && chip_.restarts() > 0 && !stopping) {
            stopping = true;
            stopDeadline = now + kExitDrainLimitUs;
        }
        if (stopping) {
            collectOutput(now, true);
            const bool drained = !chip_.uart().hasOutput() && (!pty_ || pty_->idle()) && (!udp_ || udp_->idle());
            if (drained || now > stopDeadline)
                break;
        }

        int timeoutMs = kIdlePollMs;
        if (busy)
            timeoutMs = 0;
        else if (next >= 0)
            timeoutMs = static_cast<int>(std::clamp<int64_t>((next - now + 999) / 1000, 0, kIdlePollMs));

        pollfd fds[4];
        int count = 0;
        fds[count++] = {signalPipe[0], POLLIN, 0};
        const int openIndex = pty_ && pty_->openFd() >= 0 ? count : -1;
        if (openIndex >= 0)
            fds[count++] = {pty_->openFd(), POLLIN, 0};
        const int ptyIndex = pty_ ? count : -1;
        if (pty_)
            fds[count++] = {pty_->fd(), POLLIN, 0};
        const int udpIndex = udp_ ? count : -1;
        if (udp_)
            fds[count++] = {udp_->fd(), POLLIN, 0};
        const int ready = ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        if (ready <= 0)
            continue;
        now = monotonicMicros();
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(signalPipe[0], drain, sizeof drain) > 0) {
            }
        }
        // The open comes before anything the host writes after it.
        if (openIndex >= 0 && (fds[openIndex].revents & POLLIN) && pty_->takeOpens())
            resetChip("the host opened the serial port");
        if (ptyIndex >= 0 && (fds[ptyIndex].revents & POLLIN))
            readPty(now);
        if (udpIndex >= 0 && (fds[udpIndex].revents & POLLIN))
            readUdp(now);
        // Without pacing, hand the bytes over right away so the chip answers in this round.
        deliver(now);
    }
    return writeReport() ? 0 : 1;
}

}  // namespace lpcsim
