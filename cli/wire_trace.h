// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the job's wire and line hooks into readable, time-stamped trace lines.
//
// The serial receive reads one byte per call, so received bytes are gathered until a line end
// (text) or a row of 32 bytes (binary) before a line is written; a send, a DTR/RTS event or
// flush() ends whatever was gathered. A chunk counts as text when it holds only printable
// ASCII, CR, LF and TAB; CR, LF, TAB and backslash are shown escaped so line ends stay visible.
#pragma once
#include <QByteArray>
#include <QMutex>
#include <functional>

class WireTraceFormatter {
public:
    using Sink = std::function<void(const QByteArray &line)>;  // one line, '\n' included
    static constexpr int kHexRow = 32;

    explicit WireTraceFormatter(Sink sink);

    void wire(qint64 ms, bool sent, const char *data, int length);
    void event(qint64 ms, const char *text);
    void flush();

private:
    void flushPending();
    void drainReceived();
    void writeChunk(qint64 ms, char direction, const QByteArray &bytes);
    void writeLine(qint64 ms, char direction, const QByteArray &body);

    QMutex mutex;
    Sink sink;
    QByteArray received;  // received bytes not yet written
    qint64 receivedMs = 0;
};

// True when every byte is printable ASCII, CR, LF or TAB.
bool isTraceText(const QByteArray &bytes);
