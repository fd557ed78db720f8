// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/wire_trace.h"

#include <QMutexLocker>
#include <cstdio>

namespace {

bool isTextByte(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t';
}

QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

int firstBinary(const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        if (!isTextByte(static_cast<unsigned char>(bytes[i])))
            return i;
    return -1;
}

}  // namespace

bool isTraceText(const QByteArray &bytes) { return firstBinary(bytes) < 0; }

WireTraceFormatter::WireTraceFormatter(Sink sinkFunction) : sink(std::move(sinkFunction)) {}

void WireTraceFormatter::wire(qint64 ms, bool sent, const char *data, int length)
{
    if (length <= 0)
        return;
    QMutexLocker lock(&mutex);
    const QByteArray bytes(data, length);
    if (sent) {
        flushPending();
        writeChunk(ms, '>', bytes);
        return;
    }
    if (received.isEmpty())
        receivedMs = ms;
    received += bytes;
    drainReceived();
}

void WireTraceFormatter::event(qint64 ms, const char *text)
{
    QMutexLocker lock(&mutex);
    flushPending();
    writeLine(ms, '|', QByteArray(text));
}

void WireTraceFormatter::flush()
{
    QMutexLocker lock(&mutex);
    flushPending();
}

void WireTraceFormatter::drainReceived()
{
    for (;;) {
        const int newline = received.indexOf('\n');
        const int binary = firstBinary(received);
        if (newline >= 0 && (binary < 0 || newline < binary)) {
            writeLine(receivedMs, '<', escaped(received.left(newline + 1)));
            received.remove(0, newline + 1);
            continue;
        }
        if (binary >= 0 && received.size() >= kHexRow) {
            writeChunk(receivedMs, '<', received.left(kHexRow));
            received.remove(0, kHexRow);
            continue;
        }
        return;
    }
}

void WireTraceFormatter::flushPending()
{
    if (received.isEmpty())
        return;
    writeChunk(receivedMs, '<', received);
    received.clear();
}

// A send is written whole: text split after each line end, binary in rows of kHexRow bytes.
void WireTraceFormatter::writeChunk(qint64 ms, char direction, const QByteArray &bytes)
{
    if (isTraceText(bytes)) {
        int start = 0;
        while (start < bytes.size()) {
            int end = bytes.indexOf('\n', start);
            end = end < 0 ? bytes.size() : end + 1;
            writeLine(ms, direction, escaped(bytes.mid(start, end - start)));
            start = end;
        }
        return;
    }
    for (int start = 0; start < bytes.size(); start += kHexRow) {
        const QByteArray row = bytes.mid(start, kHexRow);
        writeLine(ms, direction, "[" + QByteArray::number(row.size()) + "] " + row.toHex(' '));
    }
}

void WireTraceFormatter::writeLine(qint64 ms, char direction, const QByteArray &body)
{
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8lld ms %c ", static_cast<long long>(ms), direction);
    sink(QByteArray(stamp) + body + '\n');
}
