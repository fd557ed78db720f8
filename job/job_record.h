// SPDX-License-Identifier: GPL-2.0-or-later
// A finished job as a row of the record store's job table: the job log's line, with the
// serial number, the bench and the user.
#pragma once
#include <QString>

#include "job/job_log.h"
#include "store/record_store.h"

class ISP_thread;

JobRecord jobRecordFor(const JobLogEntry &entry, const ISP_thread &job);
// The same for a job that ended before its job object ran (stopped during the conversion).
JobRecord jobRecordFor(const JobLogEntry &entry, const QString &benchName);

// Adds the row (or completes the one the job's end wrote) through the calling thread's own
// connection, opened on its first record and kept. False, with the reason, when the store
// cannot take it: the job's result stands either way.
bool writeJobRecord(const StoreLocation &location, const JobRecord &record, QString *why);

// Closes the calling thread's connection. A thread Qt started must call it before its function
// returns: QThread::wait() returns before the thread's own thread_local objects are destroyed,
// so a connection left to them could be closed while the process is already exiting.
void closeJobRecordStore();
