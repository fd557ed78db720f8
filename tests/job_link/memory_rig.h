// SPDX-License-Identifier: GPL-2.0-or-later
// A channel on a link held in memory, for the tests of the channel and of the ISP commands: the
// answer the chip would give is queued, what is written is logged, and time passes only as the
// channel reads or sleeps.
#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <cstring>
#include <memory>

#include "job/clock.h"
#include "job/isp_channel.h"
#include "job/link.h"

namespace {

struct LinkLog {
    QList<QByteArray> writes;
    bool closed = false;
};

// Reads hand out the queued answer (serial: a byte at a time, datagram: all of it); writes
// are kept in the log, which outlives the link.
class MemoryLink : public JobLink {
public:
    MemoryLink(LinkShape shape, std::shared_ptr<LinkLog> log) : linkShape(shape), log(std::move(log)) {}
    LinkShape shape() const override { return linkShape; }
    bool open(QString *) override { return true; }
    void close() override { log->closed = true; }
    void drain() override { pending.clear(); }
    void write(const char *data, int length) override { log->writes << QByteArray(data, length); }
    int read(char *buffer, int capacity) override
    {
        if (pending.isEmpty())
            return kNothing;
        const int n = linkShape.replyIsDatagram ? qMin(capacity, pending.size()) : 1;
        memcpy(buffer, pending.constData(), size_t(n));
        pending = linkShape.replyIsDatagram ? QByteArray() : pending.mid(n);
        return n;
    }
    QByteArray pending;

private:
    LinkShape linkShape;
    std::shared_ptr<LinkLog> log;
};

// Time passes only when slept or read: one millisecond per look.
class StepClock : public JobClock {
public:
    uint32_t ticks() override { return now++; }
    void sleep(int ms) override
    {
        sleeps << ms;
        now += uint32_t(ms);
    }
    uint32_t now = 0;
    QList<int> sleeps;
};

struct Rig {
    explicit Rig(LinkShape shape)
    {
        auto memory = std::make_unique<MemoryLink>(shape, log);
        link = memory.get();
        channel.attach(std::move(memory));
        channel.setClock(clock);
        channel.wireTrace = [this](bool sent, const char *data, int length) {
            (sent ? tracedOut : tracedIn) << QByteArray(data, length);
        };
    }
    std::shared_ptr<LinkLog> log = std::make_shared<LinkLog>();
    std::shared_ptr<StepClock> clock = std::make_shared<StepClock>();
    IspChannel channel;
    MemoryLink *link = nullptr;
    QList<QByteArray> tracedOut, tracedIn;
};

}  // namespace

Q_DECLARE_METATYPE(LinkShape)
