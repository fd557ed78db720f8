// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/fast_frames.h"

#include <QByteArray>
#include <QDebug>
#include <cstring>
#include <deque>
#include <functional>

#include "job/error_codes.h"
#include "job/fast_compress.h"
#include "job/isp_thread.h"

#include "loaders/common/fast_protocol.h"

namespace {

constexpr int INFO_TIMEOUT_MS = 500;
constexpr int ATTEMPTS = 10;
constexpr int WRITE_MS = 2000;   // the loader writes and compares up to 16 KiB meanwhile
constexpr int SYNC_WAIT_MS = 60;  // beyond the sync bytes' own time, for the answer's trip
constexpr int SETTLE_MS = 20;

// Milliseconds that bytes take on the line, with the network programmer's pauses.
int lineMs(const IspChannel &channel, int bytes, int baud)
{
    const int ms = int(int64_t(bytes) * 10 * 1000 / baud) + 1;
    const LinkShape shape = channel.shape();
    return shape.maxWrite > 0 ? ms + (bytes / shape.maxWrite + 1) * shape.pauseBetweenWritesMs : ms;
}

// The first answer byte within timeoutMs, skipping late FAST_SYNCED answers of an earlier
// resynchronisation; 0 when none came.
char awaitAnswer(IspChannel &channel, int timeoutMs)
{
    char reply[128];
    for (int left = timeoutMs, step = 0; left > 0; left -= step) {
        int received = 0;
        step = qMin(left, 100);
        channel.receiveBytes(reply, sizeof reply - 1, &received, 1, step);
        if (channel.cancelRequested())
            return 0;
        if (received > 0 && reply[0] != FAST_SYNCED)
            return reply[0];
    }
    return 0;
}

// Sync bytes in growing runs until the loader answers FAST_SYNCED: a loader still reading a
// block takes the first ones as the rest of it and answers the block, then counts the run.
// Sends at most one whole block and a run more. false: the loader never answered.
bool resynchronise(IspChannel &channel, int frameBytes, int baud)
{
    const int limit = frameBytes + 13 + 2 * FAST_SYNC_RUN;  // 13: the LZ4 frame's header and CRC
    int sent = 0;
    for (int run = 2 * FAST_SYNC_RUN; sent < limit && !channel.cancelRequested(); run = qMin(run * 4, 1024)) {
        const QByteArray syncs(run, FAST_SYNC);
        channel.sendBlock(syncs.constData(), syncs.size());
        sent += run;
        char reply[128];
        int received = 0;
        channel.receiveBytes(reply, sizeof reply - 1, &received, int(sizeof reply - 1),
                             lineMs(channel, run, baud) + SYNC_WAIT_MS);
        if (QByteArray(reply, received).contains(FAST_SYNCED)) {
            // The rest of this run may still be on its way to the loader, answered later.
            channel.sleep(lineMs(channel, run, baud) + SETTLE_MS);
            channel.drain();
            return true;
        }
    }
    return false;
}

}  // namespace

FrameInfo askFrameInfo(IspChannel &channel)
{
    char reply[128] = {};
    int received = 0;
    channel.drain();
    const char info = FAST_INFO;
    channel.sendBlock(&info, 1);
    channel.receiveBytes(reply, sizeof reply - 1, &received, 1, INFO_TIMEOUT_MS);
    // A refusal is one byte; the answer three (over UDP one datagram, over serial maybe not).
    if (received >= 1 && received < 3 && reply[0] != FAST_REFUSED) {
        int more = 0;
        channel.receiveBytes(reply + received, int(sizeof reply) - 1 - received, &more, 3 - received, INFO_TIMEOUT_MS);
        received += more;
    }
    const int kib = uint8_t(reply[0]);
    if (received >= 3 && reply[2] == FAST_ACK && kib >= 4 && kib <= 63 && kib % 4 == 0)
        return {kib * 1024, (uint8_t(reply[1]) & FAST_INFO_LZ4) != 0, (uint8_t(reply[1]) & FAST_INFO_WINDOW) != 0};
    channel.sleep(SETTLE_MS);
    channel.drain();
    return {};
}

namespace {

// The header (command, offset, stored length, [decoded length,] [tag,] its CRC-16), the
// block's bytes and the CRC-16 of the decoded data. tag < 0: an unnamed frame.
QByteArray buildFrame(uint32_t at, const char *data, int length, const QByteArray &lz4, int tag = -1)
{
    const bool compressed = !lz4.isEmpty();
    const int stored = compressed ? lz4.size() : length;
    QByteArray frame;
    frame.reserve(stored + 14);
    auto append16 = [&frame](uint16_t value) { frame.append(char(value & 0xFF)).append(char(value >> 8)); };
    if (tag >= 0)
        frame.append(char(compressed ? FAST_FRAME_LZ4_NAMED : FAST_FRAME_NAMED));
    else
        frame.append(compressed ? FAST_FRAME_LZ4 : FAST_FRAME);
    for (int i = 0; i < 4; ++i)
        frame.append(char((at >> (8 * i)) & 0xFF));
    append16(uint16_t(stored + 2));
    if (compressed)
        append16(uint16_t(length));
    if (tag >= 0)
        frame.append(char(tag));
    append16(ISP_thread::crc16(reinterpret_cast<const uint8_t *>(frame.constData()), uint16_t(frame.size())));
    frame.append(compressed ? lz4.constData() : data, stored);
    append16(ISP_thread::crc16(reinterpret_cast<const uint8_t *>(data), uint16_t(length)));
    return frame;
}

}  // namespace

int sendFrame(IspChannel &channel, uint32_t at, const char *data, int length, const FrameInfo &info, int baud,
              FrameTally *tally)
{
    const int frameBytes = info.bytes;
    const QByteArray lz4 = info.lz4 ? compressForLoader(data, length, frameBytes) : QByteArray();
    bool compressed = !lz4.isEmpty();
    QByteArray frame = buildFrame(at, data, length, lz4);
    auto taken = [&] {
        if (tally) {
            ++(compressed ? tally->compressed : tally->raw);
            tally->dataBytes += length;
            tally->sentBytes += frame.size();
        }
        return JOB_OK;
    };

    int failure = ERR_FAST_DATA;
    for (int attempt = 0; attempt < ATTEMPTS && !channel.cancelRequested(); ++attempt) {
        channel.drain();
        channel.sendBlock(frame.constData(), frame.size());
        const char answer = awaitAnswer(channel, lineMs(channel, frame.size(), baud) + WRITE_MS);
        if (answer == FAST_ACK)
            return taken();
        if (uint8_t(answer) >= 0x60 && uint8_t(answer) < 0x80)
            return ERR_FAST_DATA;  // the flash itself failed: sending again cannot help
        // Out of range and CRC errors leave the loader at the next command; a refused header
        // (it then waits for the sync run) and silence do not.
        const bool atBoundary = answer == FAST_OUT_OF_RANGE || answer == FAST_CRC_ERROR;
        failure = answer == FAST_OUT_OF_RANGE || answer == FAST_REFUSED ? ERR_FAST_HEADER : ERR_FAST_DATA;
        qDebug() << "fast download: block at" << Qt::hex << at << Qt::dec << "answered"
                 << (answer ? QString::number(uint8_t(answer), 16) : QStringLiteral("nothing"))
                 << "- sending it again";
        if (!atBoundary && !resynchronise(channel, frameBytes, baud)) {
            qDebug() << "fast download: the loader does not answer the sync run";
            return failure;
        }
        // A compressed block that failed its CRC may have been garbled on the line, or the
        // loader's decoder may have failed it: raw it goes through either way.
        if (compressed && answer == FAST_CRC_ERROR) {
            qDebug() << "fast download: block at" << Qt::hex << at << Qt::dec << "goes raw from now on";
            compressed = false;
            frame = buildFrame(at, data, length, QByteArray());
        }
    }
    return failure;
}

namespace {

// The next answer to a named frame into answer (answer byte, tag, check byte), with the bytes
// that came beyond it kept in pending for the next one; late FAST_SYNCED bytes before it are
// skipped. false when three bytes did not come within timeoutMs.
bool awaitNamedAnswer(IspChannel &channel, QByteArray &pending, int timeoutMs, uint8_t answer[3])
{
    for (int left = timeoutMs, step = 0;; left -= step) {
        while (!pending.isEmpty() && pending[0] == char(FAST_SYNCED))
            pending.remove(0, 1);
        // A refused header is answered FAST_REFUSED alone.
        if (pending.size() >= 3 || (!pending.isEmpty() && pending[0] == char(FAST_REFUSED))) {
            const int take = pending[0] == char(FAST_REFUSED) ? 1 : 3;
            for (int i = 0; i < 3; ++i)
                answer[i] = i < take ? uint8_t(pending[i]) : 0;
            pending.remove(0, take);
            return take == 3;
        }
        if (left <= 0 || channel.cancelRequested())
            return false;
        char reply[128];
        int received = 0;
        step = qMin(left, 100);
        channel.receiveBytes(reply, sizeof reply - 1, &received, 3 - int(pending.size()), step);
        pending.append(reply, received);
    }
}

}  // namespace

int sendFramesInWindow(IspChannel &channel, const std::vector<FrameBlock> &blocks, const FrameInfo &info, int baud,
                       FrameTally *tally, const std::function<void(size_t)> &sending)
{
    struct Sent {
        size_t index;
        uint8_t tag;
        int bytes;
    };
    // Per block: compressed until its CRC failed once, its attempts, whether it went out yet.
    std::vector<QByteArray> lz4(blocks.size());
    std::vector<char> raw(blocks.size(), 0);
    std::vector<int> attempts(blocks.size(), 0);
    std::deque<Sent> inFlight;
    QByteArray pending;
    size_t next = 0, announced = 0;
    uint8_t tag = 0;
    auto compressed = [&](size_t i) { return !raw[i] && !lz4[i].isEmpty(); };

    channel.drain();
    while (next < blocks.size() || !inFlight.empty()) {
        if (channel.cancelRequested())
            return ERR_FAST_DATA;
        // The last block (the vector table's) is written only after all others are taken.
        while (next < blocks.size() && inFlight.size() < FAST_WINDOW_BLOCKS
               && (next + 1 < blocks.size() || inFlight.empty())) {
            const FrameBlock &b = blocks[next];
            if (announced == next) {
                sending(next);
                ++announced;
                if (info.lz4)
                    lz4[next] = compressForLoader(b.data, b.length, info.bytes);
            }
            const QByteArray frame =
                buildFrame(b.at, b.data, b.length, compressed(next) ? lz4[next] : QByteArray(), ++tag);
            channel.sendBlock(frame.constData(), frame.size());
            ++attempts[next];
            inFlight.push_back({next, tag, int(frame.size())});
            ++next;
        }
        int bytesOut = 0;
        for (const Sent &s : inFlight)
            bytesOut += s.bytes;
        const Sent oldest = inFlight.front();
        const FrameBlock &b = blocks[oldest.index];
        uint8_t answer[3] = {};
        const bool came = awaitNamedAnswer(channel, pending, lineMs(channel, bytesOut, baud) + WRITE_MS, answer);
        const bool named = came && answer[1] == oldest.tag && answer[2] == uint8_t(~(answer[0] ^ answer[1]));
        if (named && answer[0] == FAST_ACK) {
            if (tally) {
                ++(compressed(oldest.index) ? tally->compressed : tally->raw);
                tally->dataBytes += b.length;
                tally->sentBytes += oldest.bytes;
            }
            inFlight.pop_front();
            continue;
        }
        if (named && answer[0] >= 0x60 && answer[0] < 0x80)
            return ERR_FAST_DATA;  // the flash itself failed: sending again cannot help
        const int failure = named && answer[0] == FAST_OUT_OF_RANGE ? ERR_FAST_HEADER
                            : answer[0] == FAST_REFUSED              ? ERR_FAST_HEADER
                                                                     : ERR_FAST_DATA;
        qDebug() << "fast download: block at" << Qt::hex << b.at << Qt::dec << "answered"
                 << (came || answer[0] ? QString::number(answer[0], 16) : QStringLiteral("nothing"))
                 << (came && !named ? "(not its answer)" : "") << "- sending it and the next again";
        if (attempts[oldest.index] >= ATTEMPTS)
            return failure;
        // The sync run ends whatever the loader still reads or answers of the blocks in flight;
        // they then go again from the oldest.
        if (!resynchronise(channel, bytesOut, baud)) {
            qDebug() << "fast download: the loader does not answer the sync run";
            return failure;
        }
        pending.clear();
        if (named && answer[0] == FAST_CRC_ERROR && compressed(oldest.index)) {
            qDebug() << "fast download: block at" << Qt::hex << b.at << Qt::dec << "goes raw from now on";
            raw[oldest.index] = 1;
        }
        next = oldest.index;
        inFlight.clear();
    }
    return JOB_OK;
}

namespace {

QByteArray readRequest(uint32_t at, int length)
{
    QByteArray header;
    header.append(char(FAST_READ));
    for (int i = 0; i < 4; ++i)
        header.append(char((at >> (8 * i)) & 0xFF));
    header.append(char((length + 2) & 0xFF)).append(char((length + 2) >> 8));
    const uint16_t headerCrc = ISP_thread::crc16(reinterpret_cast<const uint8_t *>(header.constData()), 7);
    header.append(char(headerCrc & 0xFF)).append(char(headerCrc >> 8));
    return header;
}

// The answer to one FAST_READ: FAST_ACK, the data and their CRC-16 into out. JOB_OK;
// ERR_FAST_HEADER for FAST_OUT_OF_RANGE; ERR_READ_FAILED for anything else (cut short, CRC).
int receiveRead(IspChannel &channel, char *out, int length, int baud)
{
    const int answerBytes = length + 3;  // FAST_ACK, the data, their CRC-16
    QByteArray answer(answerBytes + 1, '\0');  // and the receive's terminator
    int received = 0;
    channel.receiveBytes(answer.data(), answer.size(), &received, 1, lineMs(channel, 16, baud) + WRITE_MS);
    if (received >= 1 && answer[0] == char(FAST_OUT_OF_RANGE))
        return ERR_FAST_HEADER;
    // Over the network programmer the answer comes in several datagrams.
    while (received >= 1 && answer[0] == char(FAST_ACK) && received < answerBytes) {
        int more = 0;
        channel.receiveBytes(answer.data() + received, answer.size() - received, &more, answerBytes - received,
                             lineMs(channel, answerBytes - received, baud) + WRITE_MS);
        if (more <= 0)
            break;
        received += more;
    }
    if (received == answerBytes && answer[0] == char(FAST_ACK)) {
        const auto *data = reinterpret_cast<const uint8_t *>(answer.constData() + 1);
        const uint16_t crc = uint16_t(uint8_t(answer[length + 1]) | uint8_t(answer[length + 2]) << 8);
        if (ISP_thread::crc16(data, uint16_t(length)) == crc) {
            memcpy(out, answer.constData() + 1, size_t(length));
            return JOB_OK;
        }
    }
    qDebug() << "read: came" << received << "of" << answerBytes << "bytes or failed its CRC";
    return ERR_READ_FAILED;
}

}  // namespace

int readFrame(IspChannel &channel, uint32_t at, char *out, int length, const FrameInfo &info, int baud)
{
    const QByteArray request = readRequest(at, length);
    for (int attempt = 0; attempt < ATTEMPTS && !channel.cancelRequested(); ++attempt) {
        channel.drain();
        channel.sendBlock(request.constData(), request.size());
        const int code = receiveRead(channel, out, length, baud);
        if (code != ERR_READ_FAILED)
            return code;
        qDebug() << "read: block at" << Qt::hex << at << Qt::dec << "asked for again";
        // Whatever is still on its way ends before the sync run is answered.
        if (!resynchronise(channel, info.bytes, baud)) {
            qDebug() << "read: the loader does not answer the sync run";
            return ERR_READ_FAILED;
        }
    }
    return ERR_READ_FAILED;
}

int readFrames(IspChannel &channel, uint32_t at, char *out, uint32_t length, const FrameInfo &info, int baud,
               const std::function<void(uint32_t)> &progress)
{
    const uint32_t step = uint32_t(info.bytes);
    auto pieceLength = [&](uint32_t offset) { return int(qMin(step, length - offset)); };
    bool ahead = false;  // the request of the block at offset is on its way already
    for (uint32_t offset = 0; offset < length; offset += step) {
        if (channel.cancelRequested())
            return JOB_CANCELLED;
        if (!ahead) {
            const QByteArray request = readRequest(at + offset, pieceLength(offset));
            channel.sendBlock(request.constData(), request.size());
        }
        // The next request waits in the loader's receive FIFO (9 bytes of its 16) while this
        // block goes out, so the loader starts on it without a round trip through the adapter.
        ahead = offset + step < length;
        if (ahead) {
            const QByteArray next = readRequest(at + offset + step, pieceLength(offset + step));
            channel.sendBlock(next.constData(), next.size());
        }
        int code = receiveRead(channel, out + offset, pieceLength(offset), baud);
        if (code == ERR_READ_FAILED) {
            // The answer to the request sent ahead may be coming too: the sync run finds the
            // boundary after it, and this block is asked for alone.
            if (!resynchronise(channel, info.bytes + 3 + info.bytes, baud))
                return ERR_READ_FAILED;
            ahead = false;
            code = readFrame(channel, at + offset, out + offset, pieceLength(offset), info, baud);
        }
        if (code != JOB_OK)
            return code;
        progress(offset + uint32_t(pieceLength(offset)));
    }
    return JOB_OK;
}
