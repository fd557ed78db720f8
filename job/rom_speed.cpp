// SPDX-License-Identifier: GPL-2.0-or-later
// The ROM bootloader's line speed. Detection talks at the speed the operator set (38400); the
// ROM can run its UART faster with "B", up to what its clock makes. Before the RAM loader or
// the image goes in through the ROM, the job asks for the fastest speed of NXP's list that the
// family's ROM takes (parts/family_traits: romMaxBaud) and its clock divides to (the LPC21xx/22xx
// ROMs run from the crystal named in the sync line), and confirms it with one exchange there.
// A refused speed is followed by the next lower one. A failed confirmation leaves the ROM at a
// speed the line does not carry and no way to tell it otherwise: the chip is restarted into
// its bootloader through the reset wiring, detected again at the sync speed, and the next
// lower speed is tried; the restart is the job's. Serial only: the network programmer's line to
// the chip is its own.
#include <QDebug>
#include <cmath>
#include <cstdlib>

#include "job/error_codes.h"
#include "job/isp_channel.h"
#include "job/isp_commands.h"
#include "job/rom_speed.h"

#include "parts/family_traits.h"

namespace {

constexpr int SETTLE_MS = 10;              // lets the chip's UART follow the speed change
constexpr double MAX_BAUD_ERROR = 0.025;   // what a UART still reads without errors
// The speeds of the ROMs' "Set Baud Rate" list above the usual sync speed (UM10139, UM10211,
// UM10360, UM10398 "Set Baud Rate"), fastest first.
constexpr qint32 ROM_SPEEDS[] = {230400, 115200, 57600};

// An LPC21xx/22xx ROM divides its crystal (given in the sync line) by 16 x an integer for the
// UART: 115200 baud only comes out near enough with some crystals (14.7456 MHz yes, 12 MHz no).
bool crystalServesBaud(int crystalKHz, qint32 baud)
{
    const double clock = crystalKHz * 1000.0;
    const long divisor = std::lround(clock / (16.0 * baud));
    if (divisor < 1)
        return false;
    const double actual = clock / (16.0 * double(divisor));
    return std::abs(actual - baud) / baud <= MAX_BAUD_ERROR;
}

}  // namespace

QList<qint32> romSpeedsFor(const FamilyTraits &traits, int crystalKHz, qint32 syncBaud)
{
    QList<qint32> speeds;
    for (qint32 speed : ROM_SPEEDS) {
        if (speed > traits.romMaxBaud || speed <= syncBaud)
            continue;
        if (traits.crystalClocksIsp && !crystalServesBaud(crystalKHz, speed))
            continue;
        speeds << speed;
    }
    return speeds;
}

int raiseRomSpeed(IspChannel &channel, const QList<qint32> &speeds, qint32 syncBaud,
                  const std::function<int()> &restart, qint32 *romBaud)
{
    for (qint32 speed : speeds) {
        channel.drain();
        if (!ispSetBaud(channel, int(speed)).ok()) {
            qDebug() << "ROM bootloader: refuses" << speed << "baud; trying the next lower speed";
            continue;
        }
        channel.setSpeed(speed);
        channel.sleep(SETTLE_MS);
        channel.drain();
        // The unlock is harmless, and the first command of both write paths. An intact echo
        // shows the line works at this speed, whatever the ROM answered to it; a refused unlock
        // is then the write path's to report.
        if (ispUnlock(channel, ISP_TIMEOUTS.speedConfirmMs).echoed()) {
            *romBaud = speed;
            qDebug() << "ROM bootloader: running at" << speed << "baud";
            return JOB_OK;
        }
        // The ROM runs at the new speed and the line does not carry it: only a restart brings
        // it back to autobaud. Its flash is as the erase left it, so it enters ISP again.
        qDebug() << "ROM bootloader: no answer at" << speed << "baud (the adapter or the line cannot"
                 << "carry it); restarting the chip to go on at a lower speed";
        if (const int code = restart())
            return code;
    }
    if (!speeds.isEmpty())
        qDebug() << "ROM bootloader: staying at the sync speed of" << syncBaud << "baud";
    return JOB_OK;
}
