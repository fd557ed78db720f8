// SPDX-License-Identifier: GPL-2.0-or-later
// What the record store adds to a job: N rounds of whole jobs against one simulated LPC2148
// (reset into its bootloader on every open, unpaced line), each round one job without a store
// and without a plan, one with a serial plan on an SQLite file and one on a PostgreSQL server
// of its own (Unix socket, fsync on), each kind on a job object of its own that keeps its
// connection, each job followed by its row written as the window writes it. It prints the median and 90th percentile of a job's time in each, the extra time beside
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
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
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

// One kind of job (no store, SQLite, PostgreSQL) on a job object of its own, its rows written
// as the window writes them: on a writer thread that keeps its connection.
class JobKind {
public:
    // location empty: no plan, no store.
    JobKind(const QString &planPath, const QString &location)
    {
        QString why;
        if (location.isEmpty())
            return;
        auto plan = std::make_shared<SerialPlan>();
        if (!readSerialPlanFile(planPath, plan.get(), &why) || !parseStoreLocation(location, &store, &why)) {
            fprintf(stderr, "bench_job_store: %s\n", qPrintable(why));
            broken = true;
            return;
        }
        job.serialPlan = plan;
        job.storeLocation = store;
        withStore = true;
        writerContext.moveToThread(&writer);
        writer.start();
    }
    ~JobKind()
    {
        if (withStore)  // closed on its own thread, before the server stops
            QMetaObject::invokeMethod(&writerContext, [] { closeJobRecordStore(); }, Qt::BlockingQueuedConnection);
        writer.quit();
        writer.wait();
    }

    void runOne(SimChip &sim, const QString &hexPath, bool counted)
    {
        if (broken) {
            ++figures.failures;
            return;
        }
        QEventLoop loop;
        QObject::connect(&job, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        const qint64 storeBefore = RecordStore::timeSpentNs();
        QElapsedTimer clock;
        clock.start();
        job.setupSerialJob(sim.portPath(), 38400, hexPath);
        job.start();
        loop.exec();
        job.wait();
        if (withStore) {
            JobLogEntry entry = jobLogEntryFor(job, QStringLiteral("LPC2148"));
            entry.seconds = job.lastSeconds;
            entry.count = 1;
            const JobRecord record = jobRecordFor(entry, job);
            const StoreLocation where = store;
            QMetaObject::invokeMethod(&writerContext, [where, record] {
                QString why;
                if (!writeJobRecord(where, record, &why))
                    fprintf(stderr, "record: %s\n", qPrintable(why));
            }, Qt::BlockingQueuedConnection);
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        if (job.lastResult != 0)
            ++figures.failures;
        if (counted) {
            times.push_back(ms);
            storeTimes.push_back((RecordStore::timeSpentNs() - storeBefore) / 1e6);
        }
    }

    Figures result()
    {
        if (!times.empty()) {
            figures.median = percentile(times, 50);
            figures.p90 = percentile(times, 90);
            figures.storeMedian = percentile(storeTimes, 50);
            figures.storeP90 = percentile(storeTimes, 90);
        }
        return figures;
    }

private:
    ISP_thread job;
    StoreLocation store;
    bool withStore = false;
    bool broken = false;
    QThread writer;
    QObject writerContext;
    std::vector<double> times, storeTimes;
    Figures figures;
};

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

    Figures none, sqlite, pg;
    {
        // One job of each kind per round, in turn: a machine whose load changes during the run
        // changes every kind's figures alike.
        JobKind noStore(planPath, QString());
        JobKind onSqlite(planPath, dir.filePath(QStringLiteral("corvane.db")));
        std::unique_ptr<JobKind> onPostgres(postgres ? new JobKind(planPath, server.url()) : nullptr);
        std::vector<JobKind *> kinds{&noStore, &onSqlite};
        if (onPostgres)
            kinds.push_back(onPostgres.get());
        for (int n = 0; n <= jobs; ++n) {
            const bool counted = n > 0;  // the first round warms the caches and opens the connections
            // Each round begins with another kind: no kind always follows the same one.
            for (size_t k = 0; k < kinds.size(); ++k)
                kinds[(size_t(n) + k) % kinds.size()]->runOne(sim, hexPath, counted);
        }
        none = noStore.result();
        sqlite = onSqlite.result();
        if (onPostgres)
            pg = onPostgres->result();
    }
    sim.stop();

    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readLine().trimmed() : QByteArray("?");
    printf("%d jobs each (after one round to warm up; each round the kinds in turn, each round\n"
           "beginning with another), %d-byte image, simulated LPC2148, unpaced serial pty; a job with\n"
           "the store includes its number (check, reservation, commit with its row) and the row's\n"
           "completion on a writer thread, as the window does; load average at the end: %s\n\n",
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
