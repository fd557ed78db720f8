// SPDX-License-Identifier: GPL-2.0-or-later
// What the detection tests share: a device database in a temporary file, a job wired to
// record its detection signals, and a message handler that fails a test on any Qt warning
// (a port used from the wrong thread would say so there).
#pragma once
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "job/clock.h"
#include "job/isp_thread.h"

namespace detect_fixture {

inline QStringList &qtWarnings()
{
    static QStringList list;
    return list;
}

inline void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings() << text;
    fprintf(stderr, "%s\n", qPrintable(text));
}

// The database the new-boot rows use, unless a row brings its own.
inline QByteArray standardDatabase()
{
    return R"({"devices": [
        {"device_type": "4000A000", "device_name": "bench board", "new_boot": true, "fast_cmd": 1,
         "boot_version": true, "check_mark": false, "select_bank": true},
        {"device_type": "4000B000", "device_name": "no version", "boot_version": false},
        {"device_type": "4000C000", "device_name": "old style", "new_boot": false}
    ]})";
}

// The probe waits only 20 ms for its answer. On a loaded test machine the simulator's first
// answer can come later; the next probe is then answered too, and that stale "Synchronized"
// spoils the next exchange. So the probing runs on a clock slowed tenfold. The commands after
// it wait up to 2000 ms for replies that the fault rows never complete, so from the first
// command on, time runs four times faster than real time.
class DetectionClock : public JobClock {
public:
    static constexpr int kProbeSlowdown = 10;
    static constexpr int kCommandSpeedup = 4;
    DetectionClock() { real.start(); }
    uint32_t ticks() override
    {
        const qint64 now = real.elapsed();
        return uint32_t(probing ? now / kProbeSlowdown : switchTick + (now - switchReal) * kCommandSpeedup);
    }
    void noteSent(const char *data, int length)
    {
        if (probing && !(length == 1 && data[0] == '?')) {
            switchReal = real.elapsed();
            switchTick = switchReal / kProbeSlowdown;
            probing = false;
        }
    }

private:
    QElapsedTimer real;
    bool probing = true;
    qint64 switchReal = 0;
    qint64 switchTick = 0;
};

struct DetectRun {
    QTemporaryDir dir;
    ISP_thread isp;
    QSignalSpy devices{&isp, &ISP_thread::FindDevice};
    QSignalSpy versions{&isp, &ISP_thread::FindBootVer};
    std::shared_ptr<DetectionClock> clock = std::make_shared<DetectionClock>();

    DetectRun()
    {
        isp.channel.setClock(clock);
        isp.channel.wireTrace = [this](bool sent, const char *data, int length) {
            if (sent)
                clock->noteSent(data, length);
        };
    }

    // Writes the database (a null array: no file at all) and loads it as a job set-up does.
    void loadDatabase(const QByteArray &json)
    {
        isp.deviceDatabasePath = dir.filePath("corvane.json");
        if (!json.isNull()) {
            QFile file(isp.deviceDatabasePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        }
        isp.loadDeviceDatabase();
    }
    QString device() const { return devices.isEmpty() ? QString() : devices.last().at(0).toString(); }
    qint64 bootVersion() const { return versions.isEmpty() ? qint64(-1) : qint64(versions.last().at(0).toUInt()); }
};

}  // namespace detect_fixture
