// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/clock.h"

#include <QThread>
#include <chrono>
#include <ctime>

uint32_t JobClock::ticks()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void JobClock::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

uint32_t JobClock::wallSeconds()
{
    return uint32_t(std::time(nullptr));
}

JobClock &JobClock::system()
{
    static JobClock clock;
    return clock;
}
