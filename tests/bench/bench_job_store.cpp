// SPDX-License-Identifier: GPL-2.0-or-later
// What the record store adds to a job: N whole jobs through one job object against one
// simulated LPC2148 (reset into its bootloader on every open, unpaced line), each followed by
// its job row as corvane-cli writes it, first without a store and without a plan, then with a
// serial plan on an SQLite file, then on a PostgreSQL server of its own (Unix socket, fsync
// on). It prints the median and 90th percentile of a job's time in each, the extra time beside
// the job without one, and the time spent inside the store's own calls per job (the check,
// the reservation, the commit with its row, the row's completion): the job's own spread on a
// busy machine is larger than the store's cost, which the last figure shows alone.
//
//   bench_job_store [N] [--no-postgres]      (N defaults to 40)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "job/isp_thread.h"
#include "job/job_log.h"
#include "job/job_record.h"
#include "job/serial_plan.h"
#include "tests/store/postgres_server.h"
#include "tests/support/hex_text.h"
#include "tests/support/sim_chip.h"

namespace {

constexpr int kImageBytes = 8192;
constexpr int kSerialAddress = 0x1000;

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(text));
}

QByteArray benchImage()
{
    QByteArray image(kImageBytes, 0);
    uint32_t x = 0x5eed4321;
    for (int i = 0; i < kImageBytes; ++i) {
        x = x * 1664525u + 1013904223u;
        image[i] = char(x >> 24);
    }
    return image.replace(kSerialAddress, 4, QByteArray(4, char(0xFF)));  // the number's place
}

struct Figures {
    double median = 0, p90 = 0;            // the whole job
    double storeMedian = 0, storeP90 = 0;  // inside the store's calls
    int failures = 0;
};

double percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values[values.size() * size_t(percent) / 100];
}

// Runs the jobs; location empty: no plan, no store.
Figures runJobs(SimChip &sim, const QString &hexPath, const QString &planPath, const QString &location, int jobs)
{
    ISP_thread job;
    StoreLocation store;
    QString why;
    if (!location.isEmpty()) {
        auto plan = std::make_shared<SerialPlan>();
        if (!readSerialPlanFile(planPath, plan.get(), &why) || !parseStoreLocation(location, &store, &why)) {
            fprintf(stderr, "bench_job_store: %s\n", qPrintable(why));
            Figures failed;
            failed.failures = jobs;
            return failed;
        }
        job.serialPlan = plan;
        job.storeLocation = store;
    }
    QEventLoop loop;
    QObject::connect(&job, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    std::vector<double> times;
    std::vector<double> storeTimes;
    Figures f;
    for (int n = 0; n <= jobs; ++n) {
        const qint64 storeBefore = RecordStore::timeSpentNs();
        QElapsedTimer clock;
        clock.start();
        job.setupSerialJob(sim.portPath(), 38400, hexPath);
        job.start();
        loop.exec();
        job.wait();
        if (!location.isEmpty()) {
            JobLogEntry entry = jobLogEntryFor(job, QStringLiteral("LPC2148"));
            entry.seconds = job.lastSeconds;
            entry.count = 1;
            if (!writeJobRecord(store, jobRecordFor(entry, job), &why))
                fprintf(stderr, "record: %s\n", qPrintable(why));
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        if (job.lastResult != 0)
            ++f.failures;
        if (n > 0) {  // the first job warms the caches and opens the connections
            times.push_back(ms);
            storeTimes.push_back((RecordStore::timeSpentNs() - storeBefore) / 1e6);
        }
    }
    f.median = percentile(times, 50);
    f.p90 = percentile(times, 90);
    f.storeMedian = percentile(storeTimes, 50);
    f.storeP90 = percentile(storeTimes, 90);
    return f;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropDebugLines);
    int jobs = 40;
    bool postgres = true;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--no-postgres"))
            postgres = false;
        else if (argv[i][0] != '-' && atoi(argv[i]) > 1)
            jobs = atoi(argv[i]);
        else {
            fprintf(stderr, "usage: bench_job_store [N] [--no-postgres]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    const QString hexPath = dir.filePath(QStringLiteral("bench.hex"));
    const QString planPath = dir.filePath(QStringLiteral("plan.ini"));
    {
        QFile hex(hexPath);
        QFile plan(planPath);
        if (!dir.isValid() || !hex.open(QIODevice::WriteOnly) || !plan.open(QIODevice::WriteOnly)
            || hex.write(hexText(0, benchImage())) < 0
            || plan.write("[Serial]\nADDRESS=0x1000\nFORMAT=u32le\nFIRST=1\nLAST=99999999\n") < 0) {
            fprintf(stderr, "bench_job_store: cannot write the image or the plan\n");
            return 1;
        }
    }
    SimChip sim;
    if (!sim.startSerial(QStringLiteral("lpc2148"), {QStringLiteral("--reset-on-open")})) {
        fprintf(stderr, "lpcsim: %s\n", qPrintable(sim.error()));
        return 1;
    }
    PostgresServer server;
    QString why;
    if (postgres && !server.start(true, &why)) {
        fprintf(stderr, "PostgreSQL left out: %s\n", qPrintable(why));
        postgres = false;
    }

    const Figures none = runJobs(sim, hexPath, planPath, QString(), jobs);
    const Figures sqlite = runJobs(sim, hexPath, planPath, dir.filePath(QStringLiteral("corvane.db")), jobs);
    const Figures pg = postgres ? runJobs(sim, hexPath, planPath, server.url(), jobs) : Figures();
    sim.stop();

    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readLine().trimmed() : QByteArray("?");
    printf("%d jobs each (after one to warm up), %d-byte image, simulated LPC2148, unpaced serial pty;\n"
           "a job with the store includes its number (check, reservation, commit with its row) and\n"
           "the caller completing the row; load average at the end: %s\n\n",
           jobs, kImageBytes, load.constData());
    printf("| store | job: median | 90 %% | extra beside no store: median | 90 %% | in the store's calls: median | 90 %% | failures |\n");
    printf("|---|---|---|---|---|---|---|---|\n");
    printf("| none | %.1f ms | %.1f ms | | | | | %d |\n", none.median, none.p90, none.failures);
    auto row = [&](const char *name, const Figures &f) {
        printf("| %s | %.1f ms | %.1f ms | %+.1f ms | %+.1f ms | %.1f ms | %.1f ms | %d |\n", name, f.median, f.p90,
               f.median - none.median, f.p90 - none.p90, f.storeMedian, f.storeP90, f.failures);
    };
    row("SQLite", sqlite);
    if (postgres)
        row("PostgreSQL, local socket", pg);
    return none.failures + sqlite.failures + pg.failures == 0 ? 0 : 1;
}
