// SPDX-License-Identifier: GPL-2.0-or-later
// Records a job's signals, in the order the window would receive them: every connection is
// queued to the test's thread, like the window's own.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

#include "job/isp_thread.h"

class JobSignalLog : public QObject {
public:
    explicit JobSignalLog(ISP_thread &job)
    {
        const auto q = Qt::QueuedConnection;
        connect(&job, &ISP_thread::ChangePercent, this, [this](int p) { percents << p; }, q);
        connect(&job, &ISP_thread::EnableControl, this,
                [this](bool e) { add(QStringLiteral("EnableControl(%1)").arg(e ? "true" : "false")); }, q);
        connect(&job, &ISP_thread::FindDevice, this, [this](QString d) { add("FindDevice"); device = d; }, q);
        connect(&job, &ISP_thread::FindMessage, this, [this](QString m) { add("FindMessage " + m); }, q);
        connect(&job, &ISP_thread::FindBootVer, this, [this](uint) { add("FindBootVer"); }, q);
        connect(&job, &ISP_thread::UpdateTime, this, [this](uint t) { add("UpdateTime"); seconds = t; }, q);
        connect(&job, &ISP_thread::DialogMessage, this, [this](QString m) { add("DialogMessage " + m); }, q);
        connect(&job, &ISP_thread::ProgramFinished, this,
                [this](bool f) { add(QStringLiteral("ProgramFinished(%1)").arg(f ? "true" : "false")); }, q);
        connect(&job, &ISP_thread::MessageBoxx, this, [this](QString m) { add("MessageBoxx"); question = m; }, q);
        // Which thread the download's progress comes from (direct: runs on the emitting thread).
        connect(&job, &ISP_thread::ChangePercent, this,
                [this](int) { progressThread = QThread::currentThread(); }, Qt::DirectConnection);
    }

    // The entries from the last occurrence of entry onwards (empty when it never came).
    QStringList tailFrom(const QString &entry) const
    {
        const int at = entries.lastIndexOf(entry);
        return at < 0 ? QStringList() : entries.mid(at);
    }
    // Lists compared as one text, so a failure shows both sequences in full.
    static QString joined(const QStringList &list) { return list.join(QStringLiteral(" | ")); }
    bool ended() const { return entries.contains(QStringLiteral("EnableControl(true)")); }

    QStringList entries;  // signal names, with the text for FindMessage and DialogMessage
    QList<int> percents;
    QString device;
    QString question;
    uint seconds = ~0u;
    std::atomic<QThread *> progressThread{nullptr};

private:
    void add(const QString &entry) { entries << entry; }
};
