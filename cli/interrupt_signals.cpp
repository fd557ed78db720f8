// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/interrupt_signals.h"

#include <QSocketNotifier>
#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

// Touched by the handler: only a lock-free atomic and write(2), both async-signal-safe.
std::atomic<int> signalCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");
int pipeRead = -1;
int pipeWrite = -1;
const int kSignals[] = {SIGINT, SIGTERM};

void onSignal(int)
{
    const int savedErrno = errno;
    if (signalCount.fetch_add(1) > 0) {
        static const char kNow[] = "\ncorvane-cli: stopped at once; the chip was not released\n";
        (void)!write(STDERR_FILENO, kNow, sizeof kNow - 1);
        _exit(EXIT_CANCELLED);
    }
    const char byte = 1;
    (void)!write(pipeWrite, &byte, 1);  // the pipe is non-blocking; one byte always fits
    errno = savedErrno;
}

}  // namespace
#endif

InterruptSignals::InterruptSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pipeRead = ends[0];
    pipeWrite = ends[1];
    signalCount = 0;
    notifier.reset(new QSocketNotifier(pipeRead, QSocketNotifier::Read));
    connect(notifier.get(), &QSocketNotifier::activated, this, &InterruptSignals::onPipeReadable);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
#endif
}

InterruptSignals::~InterruptSignals()
{
#ifdef Q_OS_UNIX
    if (pipeRead < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
    notifier.reset();
    close(pipeRead);
    close(pipeWrite);
    pipeRead = pipeWrite = -1;
#endif
}

bool InterruptSignals::pending()
{
#ifdef Q_OS_UNIX
    return signalCount.load() > 0;
#else
    return false;
#endif
}

void InterruptSignals::onPipeReadable()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    while (read(pipeRead, bytes, sizeof bytes) > 0) {
    }
#endif
    if (interruptSeen)
        return;
    interruptSeen = true;
    emit interrupted();
}
