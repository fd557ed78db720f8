// SPDX-License-Identifier: GPL-2.0-or-later
// The fast download's line speed. The RAM loaders start at 115200 baud; when the job is set
// to another speed (FASTBAUD, --fast-baud), the host asks the loader for it, and both ends
// switch only when the loader's clock makes that speed within 2 %. One exchange at the new
// speed confirms the link; a failure brings both ends back to 115200. A refused or failed
// speed is followed by the next lower one of a fixed ladder, down to 230400; when none works
// the download goes on at 115200. Serial only: a network programmer's line to the chip is
// the box's own.
#include <QDebug>
#include <QList>

#include "job/isp_thread.h"
#include "job/stage_requests.h"

#include "loaders/common/fast_protocol.h"

namespace {

constexpr qint32 START_BAUD = FAST_START_BAUD;
static_assert(ISP_thread::DEFAULT_FAST_BAUD == START_BAUD, "the default speed asks the loader for no other");

constexpr char LINE_CHECK = 0x3F;       // a byte no loader knows: answered FAST_REFUSED
constexpr int REQUEST_TIMEOUT_MS = 2000;  // the first exchange with a loader that just started
constexpr int CONFIRM_TIMEOUT_MS = 200;
constexpr int LINE_CHECKS = 3;
constexpr int SETTLE_MS = 10;

char exchangeByte(IspChannel &channel, const char *bytes, int length, int timeoutMs)
{
    char reply[128] = {};
    int received = 0;
    channel.drain();
    channel.sendBlock(bytes, length);
    channel.receiveBytes(reply, sizeof reply - 1, &received, 1, timeoutMs);
    return received > 0 ? reply[0] : 0;
}

// Answers still on their way (a loader that refused each byte of the request, or bytes heard
// at the wrong speed) must not be taken for the answers to the next command.
void settle(IspChannel &channel)
{
    channel.sleep(SETTLE_MS);
    channel.drain();
}

// Back to the start speed. A loader still waiting for the confirmation at the new speed gets
// the check byte garbled, which sends it back too; either way it answers at 115200. False when
// it does not answer there either.
bool fallBack(IspChannel &channel)
{
    channel.setSpeed(START_BAUD);
    channel.sleep(SETTLE_MS);
    for (int attempt = 0; attempt < LINE_CHECKS; ++attempt) {
        if (exchangeByte(channel, &LINE_CHECK, 1, CONFIRM_TIMEOUT_MS) == FAST_REFUSED) {
            settle(channel);
            return true;
        }
    }
    qDebug() << "fast download: no answer at 115200 baud after the speed change; going on";
    return false;
}

enum class SpeedAttempt { Taken, Refused, LinkFailed, Silent };

// Asks the loader for one speed and confirms it with one exchange there. The loader stays at
// 115200 unless Taken.
SpeedAttempt trySpeed(IspChannel &channel, qint32 speed)
{
    const uint32_t baud = uint32_t(speed);
    const char request[5] = {FAST_SPEED, char(baud & 0xFF), char((baud >> 8) & 0xFF),
                             char((baud >> 16) & 0xFF), char(baud >> 24)};
    const char answer = exchangeByte(channel, request, sizeof request, REQUEST_TIMEOUT_MS);
    if (answer == FAST_REFUSED) {
        settle(channel);
        return SpeedAttempt::Refused;
    }
    if (answer != FAST_ACK)
        return SpeedAttempt::Silent;
    // A port that cannot take the speed shows in the confirmation, like a line that cannot.
    channel.setSpeed(speed);
    channel.sleep(SETTLE_MS);
    const char confirm = FAST_SPEED;
    if (exchangeByte(channel, &confirm, 1, CONFIRM_TIMEOUT_MS) == FAST_ACK)
        return SpeedAttempt::Taken;
    return SpeedAttempt::LinkFailed;
}

// The asked speed, then the ladder's speeds below it, highest first: a loader refuses those its
// UART clock does not make within 2 %, and a line or port that fails at one is tried at the next.
QList<qint32> speedLadder(qint32 asked)
{
    static const qint32 ladder[] = {3000000, 2000000, 1875000, 1500000, 1250000, 1000000,
                                    921600,  460800,  230400};
    QList<qint32> speeds{asked};
    for (qint32 speed : ladder)
        if (speed < asked && speed > START_BAUD)
            speeds << speed;
    return speeds;
}

}  // namespace

qint32 negotiateFastSpeed(IspChannel &channel, qint32 wanted, bool newBoot)
{
    if (wanted <= 0 || wanted == START_BAUD)
        return START_BAUD;
    if (!channel.shape().speedIsOurs || newBoot) {
        qDebug() << "fast download: the speed" << wanted << "is asked of our RAM loaders on a"
                 << "serial link only; staying at 115200 baud";
        return START_BAUD;
    }
    for (qint32 speed : speedLadder(wanted)) {
        switch (trySpeed(channel, speed)) {
        case SpeedAttempt::Taken:
            if (speed == wanted)
                qDebug() << "fast download: running at" << speed << "baud";
            else
                qDebug() << "fast download: running at" << speed << "baud, the highest below the asked"
                         << wanted << "that the loader makes and the line carries";
            return speed;
        case SpeedAttempt::Refused:
            qDebug() << "fast download: the loader cannot run at" << speed << "baud within 2 %";
            break;
        case SpeedAttempt::LinkFailed:
            qDebug() << "fast download: the link failed at" << speed << "baud; back to 115200 baud";
            if (!fallBack(channel))
                return START_BAUD;
            break;
        case SpeedAttempt::Silent:
            qDebug() << "fast download: no answer to the speed request for" << speed
                     << "baud; staying at 115200 baud";
            fallBack(channel);
            return START_BAUD;
        }
    }
    qDebug() << "fast download: no speed of the ladder from" << wanted << "down works; staying at 115200 baud";
    return START_BAUD;
}

qint32 ISP_thread::negotiateFastSpeed()
{
    return ::negotiateFastSpeed(channel, fastBaud, newBoot);
}
