// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_thread.h"

#include "job/link.h"

ISP_thread::ISP_thread(QObject *parent) : QThread(parent) {}

// The window refuses to close while a job runs, but a job can still be waiting for the
// operator's answer when the program is torn down another way: answer Cancel so that it ends
// (releasing the chip) instead of destroying a running thread.
ISP_thread::~ISP_thread()
{
    while (!wait(50))
        cancelAfterQuestion();
}
