// SPDX-License-Identifier: GPL-2.0-or-later
// One writer process for the store tests and the benchmark: takes COUNT serial numbers of a
// sequence from the store at URL (each reserved, then committed, as a job does) and prints
// each on a line of its own; with --times MS, followed by the microseconds that number took, with
// a pause of MS milliseconds after each (a bench between jobs). Exit 1, with the reason on
// stderr, at the first failure.
//   store_writer [--times MS] URL COUNT [FIRST LAST]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

#include "store/record_store.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool times = args.size() > 2 && args[1] == QLatin1String("--times");
    const int pauseMs = times ? args[2].toInt() : 0;
    if (times)
        args.erase(args.begin() + 1, args.begin() + 3);
    if (args.size() != 3 && args.size() != 5) {
        std::fprintf(stderr, "usage: store_writer [--times MS] URL COUNT [FIRST LAST]\n");
        return 2;
    }
    StoreLocation location;
    QString why;
    if (!parseStoreLocation(args[1], &location, &why)) {
        std::fprintf(stderr, "store_writer: %s\n", qPrintable(why));
        return 2;
    }
    const int count = args[2].toInt();
    SerialSequence sequence;
    sequence.first = args.size() == 5 ? args[3].toLongLong() : 1;
    sequence.last = args.size() == 5 ? args[4].toLongLong() : 1000000000;
    sequence.name = QStringLiteral("writer %1..%2").arg(sequence.first).arg(sequence.last);
    const std::unique_ptr<RecordStore> store = RecordStore::open(location, &why);
    if (!store) {
        std::fprintf(stderr, "store_writer: %s\n", qPrintable(why));
        return 1;
    }
    const QString bench = QStringLiteral("writer-%1").arg(QCoreApplication::applicationPid());
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        qint64 number = -1;
        const RecordStore::Reservation r = store->reserve(sequence, bench, QStringLiteral("test"), &number, &why);
        if (r != RecordStore::Reservation::Reserved) {
            std::fprintf(stderr, "store_writer: %s\n",
                         r == RecordStore::Reservation::UsedUp ? "used up" : qPrintable(why));
            return 1;
        }
        if (!store->commit(sequence, number, QStringLiteral("0x1234"), QString(), &why)) {
            std::fprintf(stderr, "store_writer: %s\n", qPrintable(why));
            return 1;
        }
        if (times)
            std::printf("%lld %lld\n", static_cast<long long>(number), static_cast<long long>(clock.nsecsElapsed() / 1000));
        else
            std::printf("%lld\n", static_cast<long long>(number));
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    return 0;
}
