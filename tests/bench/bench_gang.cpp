// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: several chips programmed at once, as corvane-cli's gang does it: one job thread
// and one paced simulated LPC2148 (lpcsim --pace) per chip, all sharing one converted image.
// Prints the wall time of the gang next to one chip's, and the host's CPU time per chip.
// Not a test: run it by hand, e.g.
//   bench_gang                                  (4 chips, 500 KiB, 115200 baud)
//   bench_gang --chips 4 --fast-baud 921600 512000
//   bench_gang --reply-latency 16               (the chips' answers held 16 ms, as by a USB adapter)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "job/isp_thread.h"
#include "tests/support/sim_chip.h"

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// An LPC2xxx image the boot ROM accepts once the check stage has put in the vector checksum.
std::shared_ptr<const ConvertedHex> benchImage(int size)
{
    auto hex = std::make_shared<ConvertedHex>();
    hex->bytes.resize(size);
    uint32_t x = 0x2468ACE1;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        hex->bytes[i] = char(x >> 24);
    }
    return hex;
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    int failed = 0;
    // The physical limit of the slowest chip's job: its bytes sent at the fast download's speed
    // in use, the flash's programming and erase time as its simulated chip counted them.
    double lineSeconds = 0;
    double flashSeconds = 0;
    double eraseSeconds = 0;
    int baud = 0;
};

Run programAtOnce(int chips, int fastBaud, const QStringList &simArgs,
                  const std::shared_ptr<const ConvertedHex> &image)
{
    Run run;
    std::vector<std::unique_ptr<SimChip>> sims;
    std::vector<std::unique_ptr<ISP_thread>> jobs;
    // Bytes each job sends; each counter is touched only by its job's thread.
    std::vector<std::unique_ptr<qint64>> sent;
    for (int i = 0; i < chips; ++i) {
        sims.emplace_back(new SimChip);
        if (!sims.back()->startSerial(QStringLiteral("lpc2148"), simArgs)) {
            fprintf(stderr, "lpcsim: %s\n", qPrintable(sims.back()->error()));
            run.failed = chips;
            return run;
        }
        jobs.emplace_back(new ISP_thread);
        ISP_thread &job = *jobs.back();
        job.deviceDatabasePath = QStringLiteral("/nonexistent/corvane.json");
        job.setupSerialJob(sims.back()->portPath(), 38400, QString());
        job.convertedHex = image;
        job.setFastBaud(fastBaud);
        sent.emplace_back(new qint64(0));
        qint64 *count = sent.back().get();
        job.channel.wireTrace = [count](bool out, const char *, int length) {
            if (out)
                *count += length;
        };
    }
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (auto &job : jobs)
        job->start();
    for (auto &job : jobs)
        job->wait();
    run.seconds = wall.nsecsElapsed() / 1e9;
    run.cpu = cpuSeconds() - cpuBefore;
    for (int i = 0; i < chips; ++i) {
        run.failed += jobs[i]->lastResult != 0 ? 1 : 0;
        const QJsonObject flashTime = sims[i]->stop().value("flashTime").toObject();
        const int baud = jobs[i]->fastBaudInUse > 0 ? jobs[i]->fastBaudInUse : 115200;
        const double line = double(*sent[i]) * 10 / baud;  // 8N1: ten bit times a byte
        const double flash = flashTime.value("programMs").toDouble() / 1000.0;
        const double erase = flashTime.value("eraseMs").toDouble() / 1000.0;
        if (qMax(line, flash) + erase > qMax(run.lineSeconds, run.flashSeconds) + run.eraseSeconds) {
            run.lineSeconds = line;
            run.flashSeconds = flash;
            run.eraseSeconds = erase;
            run.baud = baud;
        }
    }
    return run;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int size = 500 * 1024;
    int fastBaud = 115200;
    int chips = 4;
    QStringList simArgs = {QStringLiteral("--pace")};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast-baud") == 0 && i + 1 < argc)
            fastBaud = atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--chips") == 0 && i + 1 < argc)
            chips = atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--reply-latency") == 0 && i + 1 < argc)
            simArgs << QStringLiteral("--reply-latency") << QString::fromLatin1(argv[++i]);
        else
            size = atoi(argv[i]);
    }
    if (size <= 0 || fastBaud <= 0 || chips <= 0) {
        fprintf(stderr, "usage: bench_gang [--chips N] [--fast-baud N] [--reply-latency MS] [image bytes]\n");
        return 2;
    }
    const auto image = benchImage(size);
    const Run one = programAtOnce(1, fastBaud, simArgs, image);
    const Run gang = programAtOnce(chips, fastBaud, simArgs, image);
    printf("image %d bytes into simulated LPC2148s, paced line, fast download asked for %d baud;"
           " lpcsim %s\n", size, fastBaud, qPrintable(simArgs.join(' ')));
    printf("  one chip        %8.2f s  host cpu %5.1f %% of a core\n", one.seconds,
           100.0 * one.cpu / one.seconds);
    printf("  %d chips at once %7.2f s  host cpu %5.1f %% of a core per chip\n", chips, gang.seconds,
           100.0 * gang.cpu / gang.seconds / chips);
    printf("  gang / one      %8.2f   (goal: at most 1.15)\n", gang.seconds / one.seconds);
    for (const Run *run : {&one, &gang}) {
        const double bound = qMax(run->lineSeconds, run->flashSeconds) + run->eraseSeconds;
        printf("  physical limit (%s): line %.2f s (every byte the job sent, at the fast download's %d"
               " baud), flash programming %.2f s, erase %.2f s: max(line, flash) + erase = %.2f s;"
               " wall time %.2f x that\n",
               run == &one ? "one chip" : "slowest of the gang", run->lineSeconds, run->baud,
               run->flashSeconds, run->eraseSeconds, bound, bound > 0 ? run->seconds / bound : 0.0);
    }
    if (one.failed + gang.failed > 0) {
        printf("FAILED: %d job(s) did not succeed\n", one.failed + gang.failed);
        return 1;
    }
    return 0;
}
