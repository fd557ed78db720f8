// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_channel.h"

#include <cstdio>
#include <cstring>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/reset_wiring.h"

IspChannel::IspChannel() = default;
IspChannel::~IspChannel() = default;

void IspChannel::attach(std::unique_ptr<JobLink> link)
{
    current = std::move(link);
}

void IspChannel::close()
{
    if (current)
        current->close();
    current.reset();
}

LinkShape IspChannel::shape() const
{
    return current ? current->shape() : kSerialShape;
}

void IspChannel::setClock(std::shared_ptr<JobClock> clock)
{
    jobClock = std::move(clock);
}

JobClock &IspChannel::clock() const
{
    return jobClock ? *jobClock : JobClock::system();
}

void IspChannel::traceLine(const char *event) const
{
    if (lineTrace)
        lineTrace(event);
}

// Serial: reads byte by byte until count units have arrived, the buffer is full or the
// deadline is reached. UDP: takes the first datagram from the programmer as the whole reply.
int IspChannel::receive(char *buffer, int capacity, int *received, int count, int timeoutMs, Unit unit)
{
    JobClock &clk = clock();
    JobLink *link = current.get();
    int got = 0;
    int units = 0;
    bool broken = false;
    const uint32_t t0 = clk.ticks();
    const uint32_t deadline = t0 + uint32_t(timeoutMs);

    if (link && link->shape().replyIsDatagram) {
        for (;;) {
            const int n = link->read(buffer, capacity);
            if (n >= 0) {
                got = n;
                break;
            }
            if (count <= 0)
                break;
            // Sleeps on the socket until input, the deadline or a cancel request; it looks
            // for the request between slices of the wait.
            bool ended = false;
            for (;;) {
                const uint32_t now = clk.ticks();
                ended = cancelRequested() || tickReached(now, deadline);
                if (ended || link->waitForInput(qMin(int(deadline - now), CANCEL_POLL_MS)))
                    break;
            }
            if (ended)
                break;
        }
    } else {
        for (;;) {
            if (got < capacity) {
                const int n = link ? link->read(buffer + got, 1) : JobLink::kBroken;
                if (n > 0) {
                    if (unit == Unit::Bytes || buffer[got] == '\n')
                        ++units;
                    ++got;
                } else if (n == JobLink::kBroken) {
                    broken = true;
                }
            }
            if (units >= count || got >= capacity || broken || cancelRequested()
                || tickReached(clk.ticks(), deadline))
                break;
        }
    }

    buffer[qMax(got, 0)] = 0;
    *received = got;
    if (got > 0)
        watchAnswer(buffer, got);
    if (got > 0 && wireTrace)
        wireTrace(false, buffer, got);
    if (got >= capacity)
        return ERR_LINK_OVERFLOW;
    // A dead port or a cancel request ends the receive at once; what came is incomplete, as
    // after a time-out.
    if (units < count && (broken || cancelRequested() || tickPast(clk.ticks(), deadline)))
        return ERR_LINK_TIMEOUT;
    return JOB_OK;
}

int IspChannel::receiveLines(char *buffer, int capacity, int *received, int lineCount, int timeoutMs)
{
    return receive(buffer, capacity, received, lineCount, timeoutMs, Unit::Lines);
}

int IspChannel::receiveBytes(char *buffer, int capacity, int *received, int byteCount, int timeoutMs)
{
    return receive(buffer, capacity, received, byteCount, timeoutMs, Unit::Bytes);
}

void IspChannel::drain()
{
    if (current)
        current->drain();
}

namespace {

const char CRP_REFUSED[] = "19\r\n";  // CODE_READ_PROTECTION_ENABLED

// "E 0 26\r\n", "G 1073742592 A\r\n", "K\r\n": an ISP command line, not data.
bool isCommandLine(const char *text, int length)
{
    if (length < 3 || text[0] < 'A' || text[0] > 'Z' || strcmp(text + length - 2, "\r\n") != 0)
        return false;
    if (text[1] != ' ' && text[1] != '\r')
        return false;
    for (int i = 1; i < length - 2; ++i)
        if (text[i] != ' ' && !(text[i] >= '0' && text[i] <= '9') && text[i] != 'A' && text[i] != 'T')
            return false;
    return true;
}

}  // namespace

void IspChannel::watchAnswer(const char *data, int length)
{
    if (watchedCommand.empty())
        return;
    watchedAnswer.append(data, size_t(length));
    const std::string echoed = watchedCommand + CRP_REFUSED;
    const bool refused = watchedAnswer.compare(0, echoed.size(), echoed) == 0
                         || watchedAnswer.compare(0, strlen(CRP_REFUSED), CRP_REFUSED) == 0;
    if (refused)
        refusedForProtection = true;
    // Decided once the answer is as long as a refusal after the echo, or has been one.
    if (refused || watchedAnswer.size() >= echoed.size())
        watchedCommand.clear();
}

void IspChannel::forgetProtectionRefusal()
{
    refusedForProtection = false;
    watchedCommand.clear();
}

void IspChannel::send(const char *text)
{
    if (cancelRequested())
        return;
    const int length = int(strlen(text));
    // Whatever is sent ends the watch on an earlier command's answer.
    watchedCommand.clear();
    if (isCommandLine(text, length)) {
        watchedCommand = text;
        watchedAnswer.clear();
    }
    if (wireTrace)
        wireTrace(true, text, length);
    if (current)
        current->write(text, length);
}

void IspChannel::sendBlock(const char *data, int length)
{
    if (length <= 0)
        return;
    const LinkShape linkShape = shape();
    const int piece = linkShape.maxWrite > 0 ? linkShape.maxWrite : length;
    for (int offset = 0; offset < length && !cancelRequested(); offset += piece) {
        if (offset > 0)
            clock().sleep(linkShape.pauseBetweenWritesMs);
        const int n = qMin(piece, length - offset);
        if (wireTrace)
            wireTrace(true, data + offset, n);
        if (current)
            current->write(data + offset, n);
    }
}

void IspChannel::setSpeed(qint32 baud)
{
    if (current)
        current->setSpeed(baud);
}

void IspChannel::sleep(int ms)
{
    if (!cancelRequested())
        clock().sleep(ms);
}

// Without a [Reset] section: DTR drives the chip's reset and RTS its boot-select pin (P0.14
// on the LPC2000 parts, ISP entry when low at reset), each asserted by setting the line. Boot:
// reset with boot-select held, then let reset go while boot-select is still held, so the ROM
// bootloader starts. Release: reset with boot-select free, so the chip starts its application.
// A [Reset] section names the lines, their polarity and the times; the order stays the same.
void IspChannel::pulseReset(const ResetWiring &wiring, bool leaveBoot)
{
    auto setLine = [&](ModemLine line, bool level) {
        char event[8];
        snprintf(event, sizeof event, "%s %d", modemLineName(line), level ? 1 : 0);
        traceLine(event);
        if (!current)
            return;
        if (line == ModemLine::Dtr)
            current->setDtr(level);
        else
            current->setRts(level);
    };
    auto setReset = [&](bool asserted) { setLine(wiring.resetLine, asserted != wiring.resetInverted); };
    auto setIsp = [&](bool asserted) { setLine(wiring.ispLine, asserted != wiring.ispInverted); };
    auto wait = [&](int ms) {
        char event[24];
        snprintf(event, sizeof event, "wait %d", ms);
        traceLine(event);
        clock().sleep(ms);
    };
    auto drainHere = [&] {
        traceLine("drain");
        drain();
    };

    if (!wiring.configured) {
        setReset(true);
        setIsp(!leaveBoot);
        wait(10);
        drainHere();
        wait(10);
        setReset(false);
        wait(10);
        if (!leaveBoot)
            setIsp(false);
        return;
    }
    setIsp(!leaveBoot);
    setReset(true);
    wait(wiring.pulseMs);
    drainHere();
    setReset(false);
    wait(wiring.waitMs);
    if (!leaveBoot)
        setIsp(false);
}
