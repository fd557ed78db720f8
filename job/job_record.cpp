// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/job_record.h"

#include "job/bench_identity.h"
#include "job/isp_thread.h"

JobRecord jobRecordFor(const JobLogEntry &entry, const ISP_thread &job)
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
    record.serial = job.serialNumber;
    record.serialText = job.serialText;
    record.bench = job.benchName.isEmpty() ? defaultBenchName() : job.benchName;
    record.user = currentUserName();
    record.id = job.jobRecordId;
    return record;
}

bool writeJobRecord(const StoreLocation &location, const JobRecord &record, QString *why)
{
    const std::unique_ptr<RecordStore> store = RecordStore::open(location, why);
    return store && store->addJob(record, why);
}
