// SPDX-License-Identifier: GPL-2.0-or-later
// Shared pieces of the stage tests against the simulated chip: test images and what the chip's
// flash must hold afterwards, HEX and device database files, and a rig that drives single
// stages on the test thread with lpcsim behind a pty.
#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "job/isp_thread.h"
#include "tests/support/hex_text.h"
#include "tests/support/new_boot_image.h"
#include "tests/support/sim_chip.h"

namespace stagetest {

int catalogueRow(uint32_t partId);

uint32_t word(const QByteArray &bytes, int offset);
void putWord(QByteArray &bytes, int offset, uint32_t value);
using newboot::referenceCrc32;

// size bytes of reproducible filler, different for each seed (random: no block compresses).
QByteArray testImage(int size, uint32_t seed);
// size bytes much as firmware has them: runs of zeros and erased flash, pieces that repeat
// earlier ones with a changed word, and random bytes; the last 8 KiB are all random, so that
// a job of more than one framed block sends some compressed and some raw.
QByteArray compressibleImage(int size, uint32_t seed);
// The image as the boot ROM must find it: the eight vectors sum to 0 with the checksum in slot.
QByteArray withVectorChecksum(QByteArray image, int slot);
using newboot::newBootImage;
using newboot::stampedForNewBoot;

// A device database with one device; flags maps names such as "fast_cmd" to their values.
bool writeDeviceDatabase(const QString &path, uint32_t deviceType, int eraseType,
                         const QString &bankHead, const QVariantMap &flags);

// Every complete text and block the host sent, in order (from the job's wire trace).
struct WireLog {
    QList<QByteArray> sent;
    int count(const QByteArray &item) const;
    int countPrefix(const QByteArray &prefix, int length) const;  // items of that length
};

// Records what the job sends into log (may be null); prints the traffic when STAGE_TRACE is set.
void traceWire(ISP_thread &job, WireLog *log);

// lpcsim behind a pty, with the job set up for it, opened and synchronised.
class SimRig {
public:
    SimRig();
    // Starts the simulator and runs openLink and detectChip; false (with QTest output) when
    // either fails.
    bool start(const QString &model, const QStringList &args = {},
               const QString &deviceDatabase = QString());
    // closeLink, then the simulator's report.
    QJsonObject finish();

    SimChip sim;
    ISP_thread job;
    WireLog wire;
};

}  // namespace stagetest
