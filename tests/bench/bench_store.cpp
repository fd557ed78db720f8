// SPDX-License-Identifier: GPL-2.0-or-later
// Serial numbers per second from the record store: WRITERS processes at once (default 8), each
// taking NUMBERS numbers (default 250) as a job does (reserved, then committed), on an SQLite
// file in a temporary folder and on a PostgreSQL server of its own on a Unix socket (fsync
// on, as a line's server runs). Prints numbers per second and what one number (reserve and
// commit, measured in the writer) costs a writer: median, 95th percentile and worst; then the
// same with one writer alone. --pause MS: each writer rests MS milliseconds after each number,
// as a bench does between jobs (0: numbers back to back, every writer waiting for the others).
//   bench_store [--writers N] [--numbers N] [--pause MS] [--no-postgres]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/store/postgres_server.h"

namespace {

struct Figures {
    bool ok = false;
    double seconds = 0;
    int numbers = 0;
    std::vector<double> costsMs;  // one per number, as its writer measured it
};

Figures run(const QString &url, int writers, int each, int pauseMs)
{
    Figures f;
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < writers; ++i) {
        processes.emplace_back(new QProcess);
        processes.back()->start(QStringLiteral(STORE_WRITER_PATH), {QStringLiteral("--times"), QString::number(pauseMs), url, QString::number(each)});
    }
    for (auto &p : processes) {
        if (!p->waitForFinished(600000) || p->exitCode() != 0) {
            std::fprintf(stderr, "writer failed: %s\n", p->readAllStandardError().constData());
            return f;
        }
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2) {
                ++f.numbers;
                f.costsMs.push_back(fields[1].toLongLong() / 1000.0);
            }
        }
    }
    f.seconds = clock.elapsed() / 1000.0;
    f.ok = f.numbers == writers * each;
    return f;
}

double percentile(std::vector<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

void report(const char *engine, int writers, const Figures &f)
{
    if (!f.ok) {
        std::printf("%-10s %2d writers: failed\n", engine, writers);
        return;
    }
    std::printf("%-10s %2d writers: %5d numbers in %6.2f s = %5.0f per second; one number: median %6.2f ms,"
                " 95%% %6.2f ms, worst %7.2f ms\n",
                engine, writers, f.numbers, f.seconds, f.numbers / f.seconds, percentile(f.costsMs, 0.5),
                percentile(f.costsMs, 0.95), percentile(f.costsMs, 1.0));
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int writers = 8, each = 250, pauseMs = 0;
    bool postgres = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--writers" && i + 1 < args.size())
            writers = args[++i].toInt();
        else if (args[i] == "--numbers" && i + 1 < args.size())
            each = args[++i].toInt();
        else if (args[i] == "--pause" && i + 1 < args.size())
            pauseMs = args[++i].toInt();
        else if (args[i] == "--no-postgres")
            postgres = false;
        else {
            std::fprintf(stderr, "usage: bench_store [--writers N] [--numbers N] [--pause MS] [--no-postgres]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    report("SQLite", writers, run(dir.filePath("many.db"), writers, each, pauseMs));
    report("SQLite", 1, run(dir.filePath("one.db"), 1, each, pauseMs));
    if (!postgres)
        return 0;
    PostgresServer server;
    QString why;
    if (!server.start(true, &why)) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(why));
        return 1;
    }
    // A new server first lays out its write-ahead log; a line's server has long done so. The
    // figures are taken after a writer alone has warmed it up.
    run(server.url(), 1, each, 0);
    report("PostgreSQL", writers, run(server.url(), writers, each, pauseMs));
    report("PostgreSQL", 1, run(server.url(), 1, each, pauseMs));
    return 0;
}
