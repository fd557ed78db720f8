// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/job_stages/stage_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>
#include <QTest>

#include "parts/lpc_parts.h"

namespace stagetest {

// Builds reproducible firmware images and device databases, and runs single job stages against a
// simulated chip. SimRig::start launches the simulator, opens the link and detects the chip; the
// test then sets the image, calls the stages itself, and ends with finish, which returns the
// simulator's report. The trace that the constructor installs copies host traffic into wire.sent,
// and a successful start empties it, so later counts cover only the stages under test.
int catalogueRow(uint32_t partId)
{
    int index = 0;
    FindPartById(partId, index);
    return index;
}

uint32_t word(const QByteArray &bytes, int offset)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits.
    // Nothing checks the range: offset + 3 must lie inside bytes.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putWord(QByteArray &bytes, int offset, uint32_t value)
{
    // Low byte first, matching word(): 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

QByteArray testImage(int size, uint32_t seed)
{
    return newboot::fillerBytes(size, seed);
}

QByteArray compressibleImage(int size, uint32_t seed)
{
    QByteArray image = testImage(size, seed);
    const QByteArray random = testImage(size, seed + 1);
    // Images of 8192 bytes or less stay plain filler. With 20000 the limit is 11808, so 46 pieces
    // are considered, the last at 11520.
    const int compressibleEnd = qMax(0, size - 8192);
    for (int at = 0, piece = 0; at + 256 <= compressibleEnd; at += 256, ++piece) {
        // Below 64 the piece becomes a run, from 64 to 191 a repeat, and otherwise it stays
        // random.
        const uint8_t pick = uint8_t(random[at]);
        if (pick < 64)
            image.replace(at, 256, QByteArray(256, pick < 32 ? char(0) : char(0xFF)));
        else if (pick < 192 && at >= 1024) {
            // The offset is at most 252, so the source ends before at: a pick of 70 copies from at
            // - 1000.
            const int from = (at - 1024) + 4 * (pick % 64);  // an earlier piece
            image.replace(at, 256, image.mid(from, 256));
            putWord(image, at + 4 * (pick % 16), uint32_t(piece));
        }
    }
    return image;
}

QByteArray withVectorChecksum(QByteArray image, int slot)
{
    // The old slot content must not count towards the sum.
    putWord(image, slot, 0);
    uint32_t sum = 0;
    for (int offset = 0; offset < 32; offset += 4)
        sum += word(image, offset);
    // Unsigned wrap-around makes the total 0: a sum of 0x10 stores 0xFFFFFFF0.
    putWord(image, slot, 0u - sum);
    return image;
}

bool writeDeviceDatabase(const QString &path, uint32_t deviceType, int eraseType,
                         const QString &bankHead, const QVariantMap &flags)
{
    // Flags go in first, so the keys set below win over flags of the same name.
    QJsonObject device = QJsonObject::fromVariantMap(flags);
    device.insert("device_type", QString::number(deviceType, 16));
    device.insert("device_name", QStringLiteral("Test device"));
    device.insert("erase_type", eraseType);
    if (!bankHead.isEmpty())
        device.insert("bank_head", bankHead);
    const QJsonObject top{{"devices", QJsonArray{device}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(top).toJson()) > 0;
}

int WireLog::count(const QByteArray &item) const
{
    return int(sent.count(item));
}

int WireLog::countPrefix(const QByteArray &prefix, int length) const
{
    int n = 0;
    // The bool adds 1 for a match and 0 otherwise.
    for (const QByteArray &item : sent)
        n += item.size() == length && item.startsWith(prefix);
    return n;
}

void traceWire(ISP_thread &job, WireLog *log)
{
    // STAGE_TRACE=1 in the environment prints the traffic, for diagnosis.
    static const bool print = qEnvironmentVariableIsSet("STAGE_TRACE");
    job.channel.wireTrace = [log](bool sentByHost, const char *data, int length) {
        if (print)
            qDebug("%s %s", sentByHost ? ">>" : "<<",
                   QByteArray(data, qMin(length, 80)).toPercentEncoding(" ").constData());
        if (sentByHost && log)
            log->sent.append(QByteArray(data, length));
    };
}

SimRig::SimRig()
{
    traceWire(job, &wire);
}

bool SimRig::start(const QString &model, const QStringList &args, const QString &deviceDatabase)
{
    if (!sim.startSerial(model, args)) {
        qWarning("lpcsim did not start: %s", qPrintable(sim.error()));
        return false;
    }
    job.deviceDatabasePath = deviceDatabase.isEmpty() ? QStringLiteral("/nonexistent/corvane.json")
                                                      : deviceDatabase;
    job.setupSerialJob(sim.portPath(), 38400, QString());
    if (const int rc = job.openLink()) {
        qWarning("openLink: 0x%X", rc);
        return false;
    }
    if (const int rc = job.detectChip()) {
        qWarning("detectChip: 0x%X", rc);
        return false;
    }
    wire.sent.clear();
    return true;
}

QJsonObject SimRig::finish()
{
    // The link is closed while the simulator still runs; its report comes only from stopping it.
    job.closeLink();
    const QJsonObject report = sim.stop();
    if (qEnvironmentVariableIsSet("STAGE_TRACE")) {
        for (const char *key : {"events", "errors"})
            for (const QJsonValue &v : report.value(key).toArray())
                qDebug("sim %s: %s", key, qPrintable(v.toString()));
    }
    return report;
}

}  // namespace stagetest
