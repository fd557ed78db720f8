// SPDX-License-Identifier: GPL-2.0-or-later
// A link that records what the job does to the chip's control lines: each DTR and RTS level it
// sets, each drain and close, and (through RecordingClock) each wait with its length, in one
// list in the order they happened. Nothing is sent anywhere; reads find nothing.
#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "job/clock.h"
#include "job/link.h"

struct LineRecord {
    QStringList events;  // "DTR 1", "RTS 0", "wait 10", "drain", "close"
};

class RecordingLink : public JobLink {
public:
    explicit RecordingLink(std::shared_ptr<LineRecord> record) : record(std::move(record)) {}

    LinkShape shape() const override { return kSerialShape; }
    bool open(QString *) override { return true; }
    void close() override { record->events << QStringLiteral("close"); }
    void setDtr(bool on) override { record->events << QStringLiteral("DTR %1").arg(on ? 1 : 0); }
    void setRts(bool on) override { record->events << QStringLiteral("RTS %1").arg(on ? 1 : 0); }
    void drain() override { record->events << QStringLiteral("drain"); }
    void write(const char *, int) override {}
    int read(char *, int) override { return kNothing; }

private:
    std::shared_ptr<LineRecord> record;
};

// A clock whose sleeps are recorded (and pass at once); ticks move on by the time slept.
class RecordingClock : public JobClock {
public:
    explicit RecordingClock(std::shared_ptr<LineRecord> record) : record(std::move(record)) {}
    uint32_t ticks() override { return now; }
    void sleep(int ms) override
    {
        record->events << QStringLiteral("wait %1").arg(ms);
        now += uint32_t(ms);
    }

private:
    std::shared_ptr<LineRecord> record;
    uint32_t now = 0;
};
