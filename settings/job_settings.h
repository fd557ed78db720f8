// SPDX-License-Identifier: GPL-2.0-or-later
// What a job is set up with, wherever it comes from: setting.ini for the window, options for
// corvane-cli. settings_table.cpp says which key and which option give each field, with its
// default and bounds; both fronts start from defaultJobSettings(), fill it from there and hand
// it to the job the same way (applyJobSettings).
#pragma once
#include <QString>
#include <QStringList>

#include "image/image_file.h"

#include "job/reset_wiring.h"

class ISP_thread;

// The network programmer the window reaches until setting.ini names another (NETSERVER).
constexpr const char DEFAULT_NET_SERVER[] = "192.168.1.48";
constexpr quint16 NET_SERVER_PORT = 48;  // UDP, on both ends

struct JobSettings {
    int crystalKHz = 0;           // CRYSTAL, --crystal-khz
    qint32 fastBaud = 0;          // FASTBAUD, --fast-baud
    bool verify = false;          // VERIFY, --no-verify
    bool eraseUsedOnly = false;   // ERASE, --erase
    bool allowLock = false;       // ALLOW_LOCK, --allow-lock
    bool unlockErase = false;     // UNLOCK_ERASE, --unlock-erase
    QString language;             // LANG, --lang: "zh", "en", or empty for the system's
    QString store;                // STORE, --store: as written (parsed when the store is opened)
    bool storeGiven = false;      // STORE or --store was given rather than defaulted
    QString bench;                // BENCH, --bench: empty for the host name
    QString netServer;            // NETSERVER: the window's network programmer
    ResetWiring resetWiring;      // [Reset], --reset-*, --isp-*
    QStringList expectedParts;    // EXPECT_PART, --expect-part: empty for any part
    bool checkVectors = false;    // CHECK_VECTORS, --no-vector-check
    int detectTimeoutS = 0;       // DETECT_TIMEOUT_S, --detect-timeout: 0 for the probe loop's count
    RawAddress rawAddress;        // BINADDRESS, --address: where a raw binary image goes

    bool operator==(const JobSettings &other) const;
};

// Every field at the default its row in the settings table gives.
JobSettings defaultJobSettings();

// The job's members from the settings, as both fronts set them before a job starts. False when
// the job refuses the fast download's speed.
bool applyJobSettings(const JobSettings &settings, ISP_thread &job);
