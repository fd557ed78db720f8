// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: programs an image into a simulated chip (LPC2148 unless named) with the simulator
// pacing its serial line at the real speeds and its flash at the data sheet's timing (lpcsim
// --pace), and prints the seconds of each stage next to the time its bytes need on the line,
// the flash's own programming time and the host's CPU time. Not a test: run it by hand, e.g.
//   bench_program                             (500 KiB, all of the LPC2148's user flash)
//   bench_program --fast-baud 921600          (the same with the loader switched to 921600 baud)
//   bench_program 65536                       (64 KiB)
//   bench_program 131072 lpc1768              (the LPC1768 through its RAM loader)
//   bench_program --net                       (through the simulated network programmer)
//   bench_program --reply-latency 16          (the chip's answers held 16 ms, as by a USB adapter)
//   bench_program --erase used 65536          (only the sectors the image covers, as ERASE=used)
//   bench_program --fast-baud 921600 --image build/compressible.bin
//                                             (a binary image from a file, at address 0: a
//                                             compressible one from tests/bench/compressible-image.sh)
// The LPC2148 has 512 KiB of flash, but its top 12 KiB hold the boot block, which neither ISP
// nor IAP can write (UM10139), so 500 KiB is the largest image it takes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

#include "job/isp_thread.h"
#include "job/loader_choice.h"
#include "tests/support/sim_chip.h"

namespace {

constexpr double BITS_PER_BYTE = 10.0;  // 8N1: a start bit, eight data bits, a stop bit

// CPU time of this process (the job's thread and the wire counter; lpcsim runs apart).
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray benchImage(int size)
{
    QByteArray image(size, 0);
    uint32_t x = 0x12345678;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        image[i] = char(x >> 24);
    }
    return image;
}

// The line speeds the job used: the ROM's after its speed change (the sync speed without one),
// and the fast download's.
double romLineBaud(const ISP_thread &job)
{
    return job.romBaudInUse > 0 ? job.romBaudInUse : job.baudRate;
}

double fastLineBaud(const ISP_thread &job)
{
    return job.fastBaudInUse > 0 ? job.fastBaudInUse : 115200;
}

struct Stage {
    const char *name;
    double seconds;
    double limit;  // seconds the bytes need on the line, 0 when not worked out
    qint64 sent;   // bytes the host sent in the stage
    double cpu;    // host CPU seconds
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int size = 500 * 1024;
    int fastBaud = 115200;
    QString model = QStringLiteral("lpc2148");
    bool net = false;
    bool eraseUsedOnly = false;
    QString imagePath;
    int positional = 0;
    QStringList simArgs = {QStringLiteral("--pace")};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fast-baud") == 0 && i + 1 < argc)
            fastBaud = atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--reply-latency") == 0 && i + 1 < argc)
            simArgs << QStringLiteral("--reply-latency") << QString::fromLatin1(argv[++i]);
        else if (std::strcmp(argv[i], "--net") == 0)
            net = true;
        else if (std::strcmp(argv[i], "--image") == 0 && i + 1 < argc)
            imagePath = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--erase") == 0 && i + 1 < argc)
            eraseUsedOnly = std::strcmp(argv[++i], "used") == 0;
        else if (positional++ == 0)
            size = atoi(argv[i]);
        else
            model = QString::fromLatin1(argv[i]);
    }
    if (size <= 0 || fastBaud <= 0) {
        fprintf(stderr, "usage: bench_program [--fast-baud N] [--reply-latency MS] [--erase all|used] [--net] [--image FILE] [image bytes] [simulated chip]\n");
        return 2;
    }
    QByteArray image = benchImage(size);
    if (!imagePath.isEmpty()) {
        QFile file(imagePath);
        if (!file.open(QIODevice::ReadOnly)) {
            fprintf(stderr, "%s: %s\n", qPrintable(imagePath), qPrintable(file.errorString()));
            return 2;
        }
        image = file.readAll();
        size = image.size();
    }

    SimChip sim;
    if (!(net ? sim.startNet(model, simArgs) : sim.startSerial(model, simArgs))) {
        fprintf(stderr, "lpcsim: %s\n", qPrintable(sim.error()));
        return 1;
    }
    ISP_thread job;
    job.deviceDatabasePath = QStringLiteral("/nonexistent/corvane.json");
    if (net) {
        job.setupNetJob(sim.address(), sim.netPort(), QString());
        job.syncAttempts = 500;  // the simulator in its namespace may take a moment to answer
    } else {
        job.setupSerialJob(sim.portPath(), 38400, QString());
    }
    job.image = image;
    job.imageBase = 0;
    job.fastBaud = fastBaud;
    job.eraseUsedOnly = eraseUsedOnly;
    // The fast download waits for each answer, so there the bytes of both directions follow one
    // another on the line; the ROM echoes the loader's UU lines while they arrive, so there the
    // longer direction is the line time.
    qint64 sentBytes = 0, receivedBytes = 0;
    job.channel.wireTrace = [&](bool sent, const char *, int length) {
        (sent ? sentBytes : receivedBytes) += length;
    };

    Stage stages[] = {{"open and detect", 0, 0, 0, 0}, {"check", 0, 0, 0, 0},         {"erase", 0, 0, 0, 0},
                      {"RAM loader", 0, 0, 0, 0},      {"fast download", 0, 0, 0, 0}, {"verify", 0, 0, 0, 0},
                      {"close", 0, 0, 0, 0}};
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    int code = 0;
    qint64 sentBefore = 0, receivedBefore = 0;
    auto measure = [&](Stage &stage, auto &&run) {
        if (code != 0)
            return;
        sentBefore = sentBytes;
        receivedBefore = receivedBytes;
        const double cpuBefore = cpuSeconds();
        timer.start();
        code = run();
        stage.seconds = timer.nsecsElapsed() / 1e9;
        stage.cpu = cpuSeconds() - cpuBefore;
        stage.sent = sentBytes - sentBefore;
    };
    measure(stages[0], [&] {
        const int rc = job.openLink();
        return rc ? rc : job.detectChip();
    });
    measure(stages[1], [&] {
        const int rc = job.checkProgram(true);
        return rc ? rc : job.checkLoaderSupport();
    });
    measure(stages[2], [&] { return job.eraseChip(); });
    const bool romWrite = code == 0 && programPathForPart(job.partIndex) == ProgramPath::RomWrite;
    if (romWrite) {
        stages[4].name = "ROM write";
        measure(stages[4], [&] { return job.romWrite(); });
        stages[4].limit = qMax(sentBytes - sentBefore, receivedBytes - receivedBefore) * BITS_PER_BYTE / romLineBaud(job);
    } else {
        measure(stages[3], [&] { return job.downloadLoader(); });
        stages[3].limit = qMax(sentBytes - sentBefore, receivedBytes - receivedBefore) * BITS_PER_BYTE / romLineBaud(job);
        measure(stages[4], [&] { return job.fastSendImage(); });
        stages[4].limit = (sentBytes - sentBefore + receivedBytes - receivedBefore) * BITS_PER_BYTE / fastLineBaud(job);
    }
    measure(stages[5], [&] { return job.verifyFlash(); });
    if (code == 0 && !romWrite)
        job.fastEnd();
    measure(stages[6], [&] { return job.closeLink(); });
    const double totalSeconds = total.nsecsElapsed() / 1e9;
    const QJsonObject report = sim.stop();

    printf("image %d bytes%s%s into simulated %s over %s, paced line and flash (lpcsim %s)", size, imagePath.isEmpty() ? "" : " from ", qPrintable(imagePath),
           qPrintable(model), net ? "the network programmer (UDP)" : "a serial pty",
           qPrintable(simArgs.join(' ')));
    printf("; ROM at %d baud", int(romLineBaud(job)));
    if (!romWrite)
        printf("; fast download asked for %d baud, ran at %d", fastBaud, int(job.fastBaudInUse));
    printf("\n");
    for (const Stage &stage : stages) {
        printf("  %-16s %8.2f s  cpu %5.2f s", stage.name, stage.seconds, stage.cpu);
        if (stage.limit > 0)
            printf("   (its bytes need %.2f s on the line)", stage.limit);
        printf("\n");
    }
    printf("  %-16s %8.2f s\n", "total", totalSeconds);
    const QJsonObject flashTime = report.value("flashTime").toObject();
    printf("erase (%s): %d command(s), %d sector(s), %d ms of the chip's erase time\n",
           eraseUsedOnly ? "used sectors" : "whole flash", flashTime.value("erases").toInt(),
           flashTime.value("sectorsErased").toInt(), flashTime.value("eraseMs").toInt());
    // The physical limit: the flash cannot program faster than its data sheet says, and the
    // line cannot carry the bytes faster than its speed; with the two overlapped, writing the
    // image takes the longer of them, and the erase comes before.
    const Stage &write = stages[4];
    const double writeBaud = romWrite ? romLineBaud(job) : fastLineBaud(job);
    const double lineSeconds = write.sent * BITS_PER_BYTE / writeBaud;
    const double flashSeconds = flashTime.value("programMs").toDouble() / 1000.0;
    const double eraseSeconds = flashTime.value("eraseMs").toDouble() / 1000.0;
    const double bound = qMax(lineSeconds, flashSeconds);
    printf("physical limit (%s): line %.2f s (%lld bytes sent at %d baud), flash programming %.2f s"
           " (%lld bytes at the data sheet's rate), erase %.2f s; %s %.2f s = %.2f x max(line, flash);"
           " whole job %.2f s = %.2f x (max(line, flash) + erase = %.2f s)\n",
           write.name, lineSeconds, static_cast<long long>(write.sent), int(writeBaud), flashSeconds,
           static_cast<long long>(flashTime.value("bytesProgrammed").toDouble()), eraseSeconds, write.name,
           write.seconds, bound > 0 ? write.seconds / bound : 0.0, totalSeconds,
           bound + eraseSeconds > 0 ? totalSeconds / (bound + eraseSeconds) : 0.0, bound + eraseSeconds);
    if (!romWrite) {
        const Stage &fast = stages[4];
        printf("fast download: line %.2f s (both directions) + flash programming %.2f s = %.2f s;"
               " goal 1.15 x that + 3 s = %.2f s; took %.2f s (%.2f x)\n",
               fast.limit, flashSeconds, fast.limit + flashSeconds,
               1.15 * (fast.limit + flashSeconds) + 3, fast.seconds,
               fast.limit + flashSeconds > 0 ? fast.seconds / (fast.limit + flashSeconds) : 0.0);
        // A compressible image: the goal is to beat the time its own bytes need on the line.
        const double imageLine = size * BITS_PER_BYTE / fastLineBaud(job);
        printf("image's own bytes on the line: %.2f s; fast download %.2f s (%.2f x): %s\n", imageLine,
               fast.seconds, fast.seconds / imageLine,
               fast.seconds < imageLine ? "faster than the line" : "not faster than the line");
        printf("host CPU during the fast download: %.2f s in %.2f s, %.1f %% of a core\n", fast.cpu,
               fast.seconds, fast.seconds > 0 ? 100.0 * fast.cpu / fast.seconds : 0.0);
    }
    printf("verification: %.2f s of the whole job's %.2f s (%.1f %%)\n", stages[5].seconds, totalSeconds,
           totalSeconds > 0 ? 100.0 * stages[5].seconds / totalSeconds : 0.0);
    if (code != 0) {
        printf("FAILED with error 0x%X\n", code);
        return 1;
    }
    printf("userCodeValid: %s\n", report.value("userCodeValid").toBool() ? "true" : "false");
    return 0;
}
