// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/job_record.h"

#include "job/bench_identity.h"
#include "job/isp_thread.h"

JobRecord jobRecordFor(const JobLogEntry &entry, const QString &benchName)
{
    JobRecord record;
    record.time = jobLogTime(entry.time);
    record.hexFile = entry.hexFile;
    record.hexCrc32 = entry.hexCrc32;
    record.hexSize = entry.hexSize;
    record.link = entry.link;
    record.chip = entry.chip;
    record.partId = entry.partId;
    record.bootVersion = entry.bootVersion;
    record.uid = entry.uid;
    record.code = entry.code;
    record.resultText = entry.resultText;
    record.seconds = entry.seconds;
    record.count = entry.count;
    record.crp = entry.crp;
    record.serial = entry.serial;
    record.serialText = entry.serialText;
    record.bench = benchName.isEmpty() ? defaultBenchName() : benchName;
    record.user = currentUserName();
    return record;
}

JobRecord jobRecordFor(const JobLogEntry &entry, const ISP_thread &job)
{
    JobRecord record = jobRecordFor(entry, job.benchName);
    record.serial = job.serialNumber;
    record.serialText = job.serialText;
    record.id = job.jobRecordId;
    return record;
}

namespace {

// One connection per thread, kept for the next record (a gang's jobs, a window's day).
std::unique_ptr<RecordStore> &threadStore()
{
    thread_local std::unique_ptr<RecordStore> store;
    return store;
}

}  // namespace

void closeJobRecordStore()
{
    threadStore().reset();
}

bool writeJobRecord(const StoreLocation &location, const JobRecord &record, QString *why)
{
    std::unique_ptr<RecordStore> &store = threadStore();
    if (store && (store->location().text() != location.text() || !store->stillAtLocation()))
        store.reset();
    // A connection kept from an earlier row may have been lost since (the server restarted):
    // it is replaced once. A store that is away fails on the fresh one too, and is said.
    for (bool kept = store != nullptr;; kept = false) {
        if (!store)
            store = RecordStore::open(location, why);
        if (!store)
            return false;
        if (store->addJob(record, why))
            return true;
        store.reset();
        if (!kept)
            return false;
    }
}
