// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-C and SIGTERM while corvane-cli programs. The first one asks the jobs to stop: the
// signal handler only writes a byte into a pipe, and interrupted() is emitted on the main
// thread once its event loop reads it. The second one ends the program at once, from the
// handler itself, with EXIT_CANCELLED; the chips are then left as they are.
#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

// The shell's status for a program ended by SIGINT (128 + 2); used for SIGTERM as well.
constexpr int EXIT_CANCELLED = 130;

class InterruptSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. Without a pipe (no descriptors left) the
    // signals keep their default action and the program simply ends on them.
    explicit InterruptSignals(QObject *parent = nullptr);
    ~InterruptSignals() override;  // default actions back, pipe closed

    bool wasInterrupted() const { return interruptSeen; }
    // A signal has come, whether or not the event loop has read it yet: work that runs before
    // the loop (the HEX conversion) asks this to stop at once.
    static bool pending();

signals:
    void interrupted();

private:
    void onPipeReadable();

    std::unique_ptr<QSocketNotifier> notifier;
    bool interruptSeen = false;
};
