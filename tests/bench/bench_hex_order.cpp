// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmark: converts HEX files whose data records come top down (highest address first, as
// some tools write them) and bottom up, and prints the seconds each takes. The two should be
// within a small factor of each other. Not a test: run it by hand, e.g.
//   bench_hex_order            (512 KiB and 4 MiB)
//   bench_hex_order 33554432   (32 MiB)
#include <QByteArray>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "image/chexbin.h"
#include "tests/support/hex_text.h"

namespace {

// 16-byte data records in the given order, each behind its own extended linear address record.
QByteArray hexFile(int size, bool topDown)
{
    QByteArray text;
    text.reserve(size / 16 * 60);
    const QByteArray data(16, '\x5A');
    for (int i = 0; i < size / 16; ++i) {
        const uint32_t address = uint32_t(topDown ? size - 16 * (i + 1) : 16 * i);
        text += hexRecord(4, 0, QByteArray::fromHex(QByteArray::number(address >> 16, 16).rightJustified(4, '0')));
        text += hexRecord(0, uint16_t(address & 0xFFFF), data);
    }
    return text + hexRecord(1, 0, {});
}

double secondsToLoad(const QByteArray &text, int expectedSize)
{
    CHexBin hex;
    QElapsedTimer clock;
    clock.start();
    const int result = hex.LoadHexFromMemory(text);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (result != 0 || hex.GetBin().size() != expectedSize) {
        std::fprintf(stderr, "load failed: result 0x%x, %d bytes\n", result, int(hex.GetBin().size()));
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char **argv)
{
    QList<int> sizes{512 * 1024, 4 * 1024 * 1024};
    if (argc > 1)
        sizes = {std::atoi(argv[1]) & ~15};
    std::printf("%12s %14s %14s\n", "image bytes", "bottom up (s)", "top down (s)");
    for (int size : sizes) {
        const double up = secondsToLoad(hexFile(size, false), size);
        const double down = secondsToLoad(hexFile(size, true), size);
        std::printf("%12d %14.3f %14.3f\n", size, up, down);
    }
    return 0;
}
