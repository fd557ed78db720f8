// SPDX-License-Identifier: GPL-2.0-or-later
// Soak: runs N whole programming jobs, one after the other, through one ISP_thread against one
// simulated chip that the opening of its port sends back into its bootloader, as a bench that
// programs all day. It prints the failures, the resident memory after job 10 and after the last
// job, and the open descriptors and threads at both points.
//
//   soak_jobs [N] [--image BYTES] [--chip MODEL] [--net] [--no-memory-goal]
//
// N defaults to 1000, the image to 4096 bytes (one fast-download block), the chip to lpc2148.
// The line is not paced, so a job takes a fraction of a second. --net: the chip sits behind a
// simulated network programmer in a network namespace of its own (root), and goes back to its
// bootloader a while after its RAM loader started (lpcsim --reset-after-run); the soak waits
// that while between two jobs, as an operator changing chips would. Exit status 0 when the goals
// hold: no failure, the same descriptors and threads after the last job as after job 10, and
// memory grown by at most 5 % (not judged with --no-memory-goal, for short runs and sanitizer
// builds, whose allocators hold freed memory back on purpose).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>

#include "job/isp_thread.h"
#include "tests/support/hex_text.h"
#include "tests/support/sim_chip.h"
#include "tests/support/test_ports.h"

namespace {

constexpr int kBaselineJob = 10;
constexpr double kMemoryGrowthGoal = 0.05;

struct Usage {
    long residentKiB = 0;
    QStringList descriptors;  // what each open descriptor refers to
    int threads = 0;
};

// The job's debug lines (image base, chip) would repeat a thousand times.
void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(text));
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QStringList entriesIn(const char *path)
{
    return QDir(QString::fromLatin1(path)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
}

QStringList openDescriptors()
{
    QStringList targets;
    for (const QString &fd : entriesIn("/proc/self/fd"))
        targets << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
    return targets;
}

// QThread::wait() returns once the job's thread has finished its work, while the kernel may
// still list the thread for a moment as it exits. A thread that stays shows in every reading;
// one on its way out does not show in the lowest of a second's readings.
int settledThreadCount()
{
    int lowest = int(entriesIn("/proc/self/task").size());
    QElapsedTimer watch;
    watch.start();
    while (lowest > 1 && watch.elapsed() < 1000) {
        QThread::msleep(10);
        lowest = std::min(lowest, int(entriesIn("/proc/self/task").size()));
    }
    return lowest;
}

Usage usageNow()
{
    return {residentKiB(), openDescriptors(), settledThreadCount()};
}

QByteArray soakImage(int size)
{
    QByteArray image(size, 0);
    uint32_t x = 0x5eed1234;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        image[i] = char(x >> 24);
    }
    return image;
}

int usage(const char *why)
{
    fprintf(stderr, "soak_jobs: %s\nusage: soak_jobs [N] [--image BYTES] [--chip MODEL] [--net] [--no-memory-goal]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropDebugLines);
    int jobs = 1000;
    int imageBytes = 4096;
    QString model = QStringLiteral("lpc2148");
    bool memoryGoal = true;
    bool net = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!strcmp(arg, "--image") && i + 1 < argc)
            imageBytes = atoi(argv[++i]);
        else if (!strcmp(arg, "--chip") && i + 1 < argc)
            model = QString::fromLatin1(argv[++i]);
        else if (!strcmp(arg, "--net"))
            net = true;
        else if (!strcmp(arg, "--no-memory-goal"))
            memoryGoal = false;
        else if (arg[0] != '-')
            jobs = atoi(arg);
        else
            return usage("unknown option");
    }
    if (jobs <= kBaselineJob || imageBytes <= 0)
        return usage("N must be more than 10 and the image at least one byte");

    QTemporaryDir dir;
    const QString hexPath = dir.filePath(QStringLiteral("soak.hex"));
    const QString databasePath = dir.filePath(QStringLiteral("corvane.json"));
    {
        QFile hex(hexPath);
        QFile database(databasePath);
        // A device database as an operator keeps one: read again by every job's set-up.
        const QByteArray devices = R"({"devices": [{"device_type": "0x4000A000", "device_name": "Soak",
            "erase_type": 1, "bank_head": "1A", "new_boot": true, "fast_cmd": 1}]})";
        if (!dir.isValid() || !hex.open(QIODevice::WriteOnly) || !database.open(QIODevice::WriteOnly)
            || hex.write(hexText(0, soakImage(imageBytes))) < 0 || database.write(devices) < 0) {
            fprintf(stderr, "soak_jobs: cannot write the image or the device database\n");
            return 1;
        }
    }

    SimChip sim;
    // Long enough for the loader to take the image and end before the chip goes back.
    constexpr int kResetAfterRunMs = 400;
    sim.setNetPort(freeTestUdpPort());
    const bool started = net ? sim.startNet(model, {QStringLiteral("--reset-after-run"),
                                                    QString::number(kResetAfterRunMs)})
                             : sim.startSerial(model, {QStringLiteral("--reset-on-open")});
    if (!started) {
        fprintf(stderr, "lpcsim: %s\n", qPrintable(sim.error()));
        return 1;
    }

    // The job's signals reach this thread queued, as they reach the window.
    ISP_thread job;
    job.deviceDatabasePath = databasePath;
    int percentSignals = 0;
    QObject receiver;
    QObject::connect(&job, &ISP_thread::ChangePercent, &receiver, [&](int) { ++percentSignals; },
                     Qt::QueuedConnection);
    QEventLoop loop;
    QObject::connect(&job, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    std::map<int, int> failuresByCode;
    int failures = 0;
    Usage atBaseline;
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= jobs; ++n) {
        if (net) {
            if (n > 1)
                QThread::msleep(kResetAfterRunMs + 100);
            job.setupNetJob(sim.address(), sim.netPort(), hexPath);
        } else {
            job.setupSerialJob(sim.portPath(), 38400, hexPath);
        }
        job.start();
        loop.exec();
        job.wait();  // finished() comes from the worker just before its thread ends
        if (job.lastResult != 0) {
            ++failures;
            ++failuresByCode[job.lastResult];
            fprintf(stderr, "job %d failed with 0x%04X\n", n, unsigned(job.lastResult));
        }
        if (n == kBaselineJob)
            atBaseline = usageNow();
        if (n % 100 == 0)
            fprintf(stderr, "%d jobs, %.1f s\n", n, clock.elapsed() / 1000.0);
    }
    const double seconds = clock.elapsed() / 1000.0;
    const Usage atEnd = usageNow();
    const QJsonObject report = sim.stop();
    const QByteArray flash = SimChip::flashDump(report, QStringLiteral("flash"));
    const bool lastImageThere = flash.size() >= imageBytes && flash.mid(32, imageBytes - 32) == soakImage(imageBytes).mid(32);

    const double growth = double(atEnd.residentKiB - atBaseline.residentKiB) / double(atBaseline.residentKiB);
    printf("soak: %d jobs, %d-byte image into one simulated %s (%s, unpaced), %.1f s, %.3f s per job%s\n",
           jobs, imageBytes, qPrintable(model),
           net ? "network programmer, reset into the bootloader after each run"
               : "serial pty, reset into the bootloader on every open",
           seconds, seconds / jobs, net ? " with the pause between jobs" : "");
    printf("failures: %d", failures);
    for (const auto &[code, count] : failuresByCode)
        printf("  0x%04X x%d", unsigned(code), count);
    printf("\nresident memory: %ld KiB after job %d, %ld KiB after job %d (%+.1f %%)\n",
           atBaseline.residentKiB, kBaselineJob, atEnd.residentKiB, jobs, growth * 100);
    printf("open descriptors: %d after job %d, %d after job %d\n", int(atBaseline.descriptors.size()),
           kBaselineJob, int(atEnd.descriptors.size()), jobs);
    if (atEnd.descriptors != atBaseline.descriptors)
        printf("  after job %d: %s\n  after job %d: %s\n", kBaselineJob,
               qPrintable(atBaseline.descriptors.join(", ")), jobs, qPrintable(atEnd.descriptors.join(", ")));
    printf("threads: %d after job %d, %d after job %d\n", atBaseline.threads, kBaselineJob,
           atEnd.threads, jobs);
    printf("progress signals received: %d; flash after the last job holds the image: %s; "
           "chip resets seen by the simulator: %d\n",
           percentSignals, lastImageThere ? "yes" : "no", report.value(QStringLiteral("resets")).toInt());

    const bool ok = failures == 0 && lastImageThere && atEnd.descriptors == atBaseline.descriptors
                    && atEnd.threads == atBaseline.threads && (!memoryGoal || growth <= kMemoryGrowthGoal);
    printf("%s\n", ok ? "goals met" : "GOALS NOT MET");
    return ok ? 0 : 1;
}
