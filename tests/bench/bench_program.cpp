// Benchmark: programs an image into a simulated chip (LPC2148 unless named) with the simulator
// pacing its serial line at the real speeds (lpcsim --pace), and prints the seconds of each
// stage next to the time its bytes need on the line. Not a test: run it by hand, e.g.
//   bench_program                    (500 KiB, all of the LPC2148's user flash)
//   bench_program 65536              (64 KiB)
//   bench_program 131072 lpc1768     (the ROM's own write path, where no RAM loader serves)
// The LPC2148 has 512 KiB of flash, but its top 12 KiB hold the boot block, which neither ISP
// nor IAP can write (UM10139), so 500 KiB is the largest image it takes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

#include "job/isp_thread.h"
#include "job/loader_choice.h"
#include "tests/support/sim_chip.h"

namespace {

constexpr double ISP_BYTES_PER_SECOND = 38400 / 10.0;   // 8N1: ten bit times per byte
constexpr double FAST_BYTES_PER_SECOND = 115200 / 10.0;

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

struct Stage {
    const char *name;
    double seconds;
    double limit;  // seconds the bytes need on the line, 0 when not worked out
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int size = argc > 1 ? atoi(argv[1]) : 500 * 1024;
    const QString model = QString::fromLatin1(argc > 2 ? argv[2] : "lpc2148");
    if (size <= 0) {
        fprintf(stderr, "usage: bench_program [image bytes] [simulated chip]\n");
        return 2;
    }

    SimChip sim;
    if (!sim.startSerial(model, {QStringLiteral("--pace")})) {
        fprintf(stderr, "lpcsim: %s\n", qPrintable(sim.error()));
        return 1;
    }
    ISP_thread job;
    job.deviceDatabasePath = QStringLiteral("/nonexistent/corvane.json");
    job.setupSerialJob(sim.portPath(), 38400, QString());
    job.image = benchImage(size);
    job.imageBase = 0;
    // Every exchange waits for its answer, so bytes in both directions count one after the other.
    qint64 lineBytes = 0;
    job.wireTrace = [&](bool, const char *, int length) { lineBytes += length; };

    Stage stages[] = {{"open and detect", 0, 0}, {"check", 0, 0},         {"erase", 0, 0},
                      {"RAM loader", 0, 0},      {"fast download", 0, 0}, {"close", 0, 0}};
    QElapsedTimer total;
    total.start();
    QElapsedTimer timer;
    int code = 0;
    qint64 before = 0;
    auto measure = [&](Stage &stage, auto &&run) {
        if (code != 0)
            return;
        before = lineBytes;
        timer.start();
        code = run();
        stage.seconds = timer.nsecsElapsed() / 1e9;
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
    if (code == 0 && programPathForPart(job.partIndex) == ProgramPath::RomWrite) {
        stages[4].name = "ROM write";
        measure(stages[4], [&] { return job.romWrite(); });
    } else {
        measure(stages[3], [&] { return job.downloadLoader(); });
        stages[3].limit = (lineBytes - before) / ISP_BYTES_PER_SECOND;
        measure(stages[4], [&] { return job.fastDownload(); });
        stages[4].limit = (lineBytes - before) / FAST_BYTES_PER_SECOND;
    }
    measure(stages[5], [&] { return job.closeLink(); });
    const double totalSeconds = total.nsecsElapsed() / 1e9;
    const QJsonObject report = sim.stop();

    printf("image %d bytes into simulated %s, paced line\n", size, qPrintable(model));
    for (const Stage &stage : stages) {
        if (stage.limit > 0)
            printf("  %-16s %8.2f s   (its bytes need %.2f s on the line)\n", stage.name, stage.seconds, stage.limit);
        else
            printf("  %-16s %8.2f s\n", stage.name, stage.seconds);
    }
    printf("  %-16s %8.2f s\n", "total", totalSeconds);
    printf("line-rate limit of the image at 115200 baud: %.2f s (%d bytes / 11520 per second)\n",
           size / FAST_BYTES_PER_SECOND, size);
    if (code != 0) {
        printf("FAILED with error 0x%X\n", code);
        return 1;
    }
    printf("userCodeValid: %s\n", report.value("userCodeValid").toBool() ? "true" : "false");
    return 0;
}
