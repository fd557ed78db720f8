// SPDX-License-Identifier: GPL-2.0-or-later
// The job's link operations: open, close, restart the target, drain, send and receive, the
// same over the serial port and the network programmer (see LinkShape for how they differ).
#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/link.h"
#include "job/port_names.h"
#include "job/port_rights.h"
#include "job/serial_link.h"
#include "job/udp_link.h"

#include <QDebug>
#include <cstdio>
#include <cstring>

namespace {

JobClock &clockOf(const ISP_thread &job)
{
    return job.linkClock ? *job.linkClock : JobClock::system();
}

void traceLine(const ISP_thread &job, const char *event)
{
    if (job.lineTrace)
        job.lineTrace(event);
}

enum class Unit { Lines, Bytes };

// Serial: reads byte by byte until count units have arrived, the buffer is full or the
// deadline is reached. UDP: takes the first datagram from the programmer as the whole reply.
int receive(ISP_thread &job, char *buffer, int capacity, int *received, int count,
            int timeoutMs, Unit unit)
{
    JobClock &clock = clockOf(job);
    JobLink *link = job.link.get();
    int got = 0;
    int units = 0;
    bool broken = false;
    const uint32_t t0 = clock.ticks();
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
                const uint32_t now = clock.ticks();
                ended = job.cancelRequested() || tickReached(now, deadline);
                if (ended
                    || link->waitForInput(qMin(int(deadline - now), int(ISP_thread::CANCEL_POLL_MS))))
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
            if (units >= count || got >= capacity || broken || job.cancelRequested()
                || tickReached(clock.ticks(), deadline))
                break;
        }
    }

    buffer[qMax(got, 0)] = 0;
    *received = got;
    if (got > 0 && job.wireTrace)
        job.wireTrace(false, buffer, got);
    if (got >= capacity)
        return ERR_LINK_OVERFLOW;
    // A dead port or a cancel request ends the receive at once; what came is incomplete, as
    // after a time-out.
    if (units < count && (broken || job.cancelRequested() || tickPast(clock.ticks(), deadline)))
        return ERR_LINK_TIMEOUT;
    return JOB_OK;
}

}  // namespace

int ISP_thread::openLink()
{
    link.reset();
    deniedSerialDevice.clear();
    QString why;
    if (useNet) {
        link.reset(new UdpLink(netAddress, netPort));
        if (!link->open(&why)) {
            qDebug().noquote().nospace() << "network link: cannot bind UDP port " << netPort << ": " << why;
            link.reset();
            return ERR_LINK_OPEN_NET;
        }
        return JOB_OK;
    }
    const QString device = resolveSerialPortName(portName);
    link.reset(new SerialLink(device, baudRate));
    if (!link->open(&why)) {
        // The closed port stays until closeLink, whose release sequence then only waits.
        if (lacksPortRights(device)) {
            deniedSerialDevice = device;
            qDebug().noquote() << "serial link: no permission to open" << device
                               << "(the user must be in the group that owns it, dialout on Debian)";
        } else {
            qDebug().noquote().nospace() << "serial link: cannot open " << device << ": " << why;
        }
        return ERR_LINK_OPEN_SERIAL;
    }
    resetTarget(false);
    return JOB_OK;
}

int ISP_thread::closeLink()
{
    if (!useNet)
        resetTarget(true);
    if (link)
        link->close();
    link.reset();
    return JOB_OK;
}

// Without a [Reset] section: DTR drives the chip's reset and RTS its boot-select pin (P0.14
// on the LPC2000 parts, ISP entry when low at reset), each asserted by setting the line. Boot:
// reset with boot-select held, then let reset go while boot-select is still held, so the ROM
// bootloader starts. Release: reset with boot-select free, so the chip starts its application.
// A [Reset] section names the lines, their polarity and the times; the order stays the same.
void ISP_thread::resetTarget(bool leaveBoot)
{
    JobClock &clock = clockOf(*this);
    const ResetWiring &wiring = resetWiring;
    if (wiring.manual) {
        if (!leaveBoot)
            emit ResetRequest(tr("请按住ISP键并按复位键..."));
        return;
    }
    auto setLine = [&](ModemLine line, bool level) {
        char event[8];
        snprintf(event, sizeof event, "%s %d", modemLineName(line), level ? 1 : 0);
        traceLine(*this, event);
        if (!link)
            return;
        if (line == ModemLine::Dtr)
            link->setDtr(level);
        else
            link->setRts(level);
    };
    auto setReset = [&](bool asserted) { setLine(wiring.resetLine, asserted != wiring.resetInverted); };
    auto setIsp = [&](bool asserted) { setLine(wiring.ispLine, asserted != wiring.ispInverted); };
    auto wait = [&](int ms) {
        char event[24];
        snprintf(event, sizeof event, "wait %d", ms);
        traceLine(*this, event);
        clock.sleep(ms);
    };

    if (!wiring.configured) {
        setReset(true);
        setIsp(!leaveBoot);
        wait(10);
        traceLine(*this, "drain");
        drainInput();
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
    traceLine(*this, "drain");
    drainInput();
    setReset(false);
    wait(wiring.waitMs);
    if (!leaveBoot)
        setIsp(false);
}

int ISP_thread::drainInput()
{
    if (link)
        link->drain();
    return JOB_OK;
}

// Once the job is asked to stop, nothing more goes to the chip; the stage then fails on its
// next receive and the job ends.
int ISP_thread::sendText(const char *text)
{
    if (cancelRequested())
        return JOB_OK;
    const int length = int(strlen(text));
    if (wireTrace)
        wireTrace(true, text, length);
    if (link)
        link->write(text, length);
    return JOB_OK;
}

int ISP_thread::sendBlock(const char *data, int length)
{
    if (length <= 0)
        return JOB_OK;
    const LinkShape shape = link ? link->shape() : kSerialShape;
    const int piece = shape.maxWrite > 0 ? shape.maxWrite : length;
    for (int offset = 0; offset < length && !cancelRequested(); offset += piece) {
        if (offset > 0)
            clockOf(*this).sleep(shape.pauseBetweenWritesMs);
        const int n = qMin(piece, length - offset);
        if (wireTrace)
            wireTrace(true, data + offset, n);
        if (link)
            link->write(data + offset, n);
    }
    return JOB_OK;
}

int ISP_thread::receiveLines(char *buffer, int capacity, int *received, int lineCount,
                             int timeoutMs)
{
    return receive(*this, buffer, capacity, received, lineCount, timeoutMs, Unit::Lines);
}

int ISP_thread::receiveBytes(char *buffer, int capacity, int *received, int byteCount,
                             int timeoutMs)
{
    return receive(*this, buffer, capacity, received, byteCount, timeoutMs, Unit::Bytes);
}

void ISP_thread::setLinkSpeed(qint32 baud)
{
    if (link)
        link->setSpeed(baud);
}

void ISP_thread::sleepMs(int ms)
{
    if (!cancelRequested())
        clockOf(*this).sleep(ms);
}
