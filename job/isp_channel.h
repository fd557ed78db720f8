// SPDX-License-Identifier: GPL-2.0-or-later
// The job's side of the conversation with the chip: the open link, the clock every deadline
// and pause is taken from, the cancel request and the trace hooks. The stages reach the chip
// only through a channel, so a test or a fuzzer can run one on a link of its own without a job.
#pragma once
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "job/link.h"

class JobClock;
struct ResetWiring;

class IspChannel {
public:
    // The longest a receive or a wait for the operator goes without looking for a cancel request.
    static constexpr int CANCEL_POLL_MS = 20;

    IspChannel();
    ~IspChannel();
    IspChannel(const IspChannel &) = delete;
    IspChannel &operator=(const IspChannel &) = delete;

    // ---- the link. attach takes it whether or not it opened: a serial port that failed to
    // open still gets the release sequence's waits when the job closes it.
    void attach(std::unique_ptr<JobLink> link);
    void close();  // closes the link and lets it go
    JobLink *link() const { return current.get(); }
    // The attached link's shape; the serial shape while none is attached.
    LinkShape shape() const;

    // ---- the clock; null puts back the system clock.
    void setClock(std::shared_ptr<JobClock> clock);
    JobClock &clock() const;

    // ---- the cancel request, safe from any thread. Once it is set nothing more goes to the
    // chip, pauses are skipped and a receive ends within CANCEL_POLL_MS as a time-out.
    void requestCancel() { cancelFlag.store(true, std::memory_order_release); }
    void clearCancel() { cancelFlag.store(false, std::memory_order_release); }
    bool cancelRequested() const { return cancelFlag.load(std::memory_order_acquire); }

    // ---- diagnosis hooks, called on the thread that uses the channel when set.
    // wireTrace: every send and receive; sent tells the direction.
    std::function<void(bool sent, const char *data, int length)> wireTrace;
    // lineTrace: each DTR/RTS change and wait of a reset sequence, e.g. "DTR 1", "wait 10".
    std::function<void(const char *event)> lineTrace;

    // ---- the exchange
    void drain();
    void send(const char *text);
    // In pieces of the link's largest write, with its pause between them.
    void sendBlock(const char *data, int length);
    // Until lineCount line feeds (or byteCount bytes) have come, the buffer is full or
    // timeoutMs has passed. The buffer is always ended with a 0 byte, so capacity must leave
    // room for it. 0; ERR_LINK_OVERFLOW when the buffer filled; ERR_LINK_TIMEOUT when too
    // little came (a dead link or a cancel request end the receive at once, as a time-out).
    int receiveLines(char *buffer, int capacity, int *received, int lineCount, int timeoutMs);
    int receiveBytes(char *buffer, int capacity, int *received, int byteCount, int timeoutMs);
    void setSpeed(qint32 baud);
    void sleep(int ms);

    // ---- code read protection seen late. Every ISP command line sent (a capital letter, then
    // numbers) is watched until its answer: an answer of CODE_READ_PROTECTION_ENABLED (19),
    // after the echo or without one, is remembered until forgetProtectionRefusal(). Older
    // LPC21xx/22xx ROMs let the detection's probe through on a protected chip, so the first
    // sign may come from any later command, whichever stage sent it.
    bool protectionRefused() const { return refusedForProtection; }
    void forgetProtectionRefusal();
    // The reset sequence on the modem lines as the wiring says (manual wiring is the job's:
    // it asks the operator). leaveBoot false restarts the chip into its ROM bootloader, true
    // into its application.
    void pulseReset(const ResetWiring &wiring, bool leaveBoot);

private:
    enum class Unit { Lines, Bytes };
    int receive(char *buffer, int capacity, int *received, int count, int timeoutMs, Unit unit);
    void traceLine(const char *event) const;
    void watchAnswer(const char *data, int length);

    std::unique_ptr<JobLink> current;
    std::shared_ptr<JobClock> jobClock;
    std::atomic<bool> cancelFlag{false};
    std::string watchedCommand;  // the command line whose answer is still awaited
    std::string watchedAnswer;   // what came for it so far
    bool refusedForProtection = false;
};
