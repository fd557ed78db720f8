// SPDX-License-Identifier: GPL-2.0-or-later
// The fast download: the prepared image goes to the RAM loader (or the new boot) in binary
// blocks of up to 4096 bytes at 115200 baud (or at the speed agreed with one of our loaders,
// fast_speed.cpp), each guarded by a CRC-16 and acknowledged.
// Blocks go from the end of the image towards offset 0, so the vector table is written last
// and an interrupted download leaves no valid-looking program behind.
#include <array>
#include <QDebug>
#include <cstring>
#include <vector>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/fast_frames.h"
#include "job/image_place.h"
#include "job/isp_thread.h"
#include "job/stage_requests.h"
#include "job/device_entry.h"

#include "loaders/common/fast_protocol.h"
#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

namespace {

constexpr int BLOCK_BYTES = 4096;
constexpr int HEADER_BYTES = 7;
constexpr int HEADER_ATTEMPTS = 10;
constexpr int HEADER_TIMEOUT_MS = 100;
constexpr int DATA_TIMEOUT_MS = 2000;  // the chip writes and compares up to 4 KiB meanwhile
constexpr int REPLY_TIMEOUT_MS = 2000;
constexpr int SETTLE_MS = 10;          // lets the peer follow the speed change
constexpr char PAD_BYTE = char(0xFF);  // erased flash

// CRC-16/MODBUS: reflected polynomial 0xA001, one table entry per byte value.
constexpr std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> crc16Table = makeCrc16Table();

// Sends bytes and returns the first byte of the answer; 0 when none came in time. The number
// of bytes that came goes to *received when asked for.
char exchange(IspChannel &channel, const char *bytes, int length, int answerBytes, int timeoutMs,
              char (&reply)[128], int *received = nullptr)
{
    int count = 0;
    memset(reply, 0, sizeof reply);
    channel.sendBlock(bytes, length);
    channel.receiveBytes(reply, sizeof reply - 1, &count, answerBytes, timeoutMs);
    if (received)
        *received = count;
    return reply[0];
}

// The four test-mark bytes all 0: the chip was never marked as tested. A chip that sends fewer
// than four bytes has not answered the question (no loader runs, say); it is not called
// untested, and the blocks that follow find out what it is.
bool testMarkBlank(IspChannel &channel)
{
    char reply[128];
    int received = 0;
    const char mark = FAST_MARK;
    exchange(channel, &mark, 1, 5, REPLY_TIMEOUT_MS, reply, &received);
    return received >= 4 && reply[0] == 0 && reply[1] == 0 && reply[2] == 0 && reply[3] == 0;
}

// The bank command to send before the blocks, or 0 for none. The new boot's device entry names
// its first bank. Through the ROM bootloader a loader on a two-bank part starts on bank A while
// the erase took the bank that holds the image, so it is told the same.
char bankCommand(const FastDownloadRequest &job, const ImagePlace &place)
{
    if (job.chip.selectBank)
        return job.device->bankFor(job.imageBase) == 0 ? FAST_BANK_A : FAST_BANK_B;
    if (!job.chip.newBoot && GetPartTraits(job.chip.partIndex).bankArgument)
        return place.bank == 0 ? FAST_BANK_A : FAST_BANK_B;
    return 0;
}

int blockDataBytes(const FastDownloadRequest &job, int offset, bool wholeBlocks)
{
    return wholeBlocks ? BLOCK_BYTES : qMin(BLOCK_BYTES, job.image.size() - offset);
}

// A block of nothing but erased-flash bytes that lands in flash this job's erase left blank
// would write nothing. The block at offset 0 is always sent: it holds the vector table, and
// it is the one that completes the program for the boot ROM. step: the block size; a framed
// block carries only image bytes.
bool blockAlreadyInFlash(const FastDownloadRequest &job, int offset, int step, bool wholeBlocks)
{
    if (offset == 0)
        return false;
    const int imageBytes = qMin(step, job.image.size() - offset);
    const char *bytes = job.image.constData() + offset;
    for (int i = 0; i < imageBytes; ++i)
        if (bytes[i] != PAD_BYTE)
            return false;
    const uint64_t start = uint64_t(job.imageBase) + uint64_t(offset);
    const int dataBytes = step == BLOCK_BYTES ? blockDataBytes(job, offset, wholeBlocks) : imageBytes;
    const uint64_t end = start + uint64_t(dataBytes);
    for (const FlashSpan &span : job.erasedFlash)
        if (span.start <= start && end <= span.end)
            return true;
    return false;
}

// One block: the header until it is taken (out of range, refused and silence are retried),
// then the data with their CRC-16, which are never sent twice. flashOffset: where the image
// starts in the loader's flash or bank (the new boot counts from the image start).
int sendImageBlock(IspChannel &channel, const FastDownloadRequest &job, int offset, uint32_t flashOffset,
                   bool wholeBlocks, FastDownloadResult *result)
{
    char block[BLOCK_BYTES + 2];
    const int imageBytes = qMin(BLOCK_BYTES, job.image.size() - offset);
    const int dataBytes = blockDataBytes(job, offset, wholeBlocks);
    memset(block, PAD_BYTE, sizeof block);
    memcpy(block, job.image.constData() + offset, size_t(imageBytes));
    const uint16_t crc = ISP_thread::crc16(reinterpret_cast<const uint8_t *>(block), uint16_t(dataBytes));
    block[dataBytes] = char(crc & 0xFF);
    block[dataBytes + 1] = char(crc >> 8);

    const uint32_t at = flashOffset + uint32_t(offset);
    const uint16_t length = uint16_t(dataBytes + 2);
    const char header[HEADER_BYTES] = {FAST_BLOCK,         char(at & 0xFF),   char((at >> 8) & 0xFF),
                                       char((at >> 16) & 0xFF), char(at >> 24), char(length & 0xFF),
                                       char(length >> 8)};
    char reply[128];
    bool headerTaken = false;
    for (int attempt = 0; attempt < HEADER_ATTEMPTS && !headerTaken; ++attempt) {
        channel.drain();
        headerTaken = exchange(channel, header, HEADER_BYTES, 1, HEADER_TIMEOUT_MS, reply) == FAST_ACK;
    }
    if (!headerTaken)
        return ERR_FAST_HEADER;
    channel.drain();
    result->flashWritten = true;  // from here on the flash may hold part of this image
    if (exchange(channel, block, dataBytes + 2, 1, DATA_TIMEOUT_MS, reply) != FAST_ACK)
        return ERR_FAST_DATA;
    return JOB_OK;
}

}  // namespace

uint16_t ISP_thread::crc16(const uint8_t *data, uint16_t length)
{
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ crc16Table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

int ISP_thread::fastDownload()
{
    const int code = fastSendImage();
    if (code == JOB_OK)
        fastEnd();
    return code;
}

void ISP_thread::fastEnd()
{
    ::fastEnd(channel);
    emit ChangePercent(100);
}

int ISP_thread::fastSendImage()
{
    FastDownloadRequest request;
    request.chip = chipIdentity();
    const auto entry = deviceTable.find(deviceType);
    request.device = entry == deviceTable.end() ? nullptr : &entry->second;
    request.imageBase = imageBase;
    request.image = image;
    request.erasedFlash = erasedFlash;
    request.checkMark = checkMark;
    request.wantedBaud = fastBaud;
    FastDownloadResult result;
    const int code = ::fastSendImage(channel, request, [this](int percent) { emit ChangePercent(percent); }, &result);
    fastBaudInUse = result.baudInUse;
    compressedBlocks = result.compressedBlocks;
    flashWritten = flashWritten || result.flashWritten;
    return code;
}

void fastEnd(IspChannel &channel)
{
    const char end = FAST_END;
    channel.sendBlock(&end, 1);
}

int fastSendImage(IspChannel &channel, const FastDownloadRequest &job, const std::function<void(int percent)> &progress,
                  FastDownloadResult *result)
{
    const bool speedIsOurs = channel.shape().speedIsOurs;
    if (speedIsOurs)
        channel.setSpeed(qint32(FAST_START_BAUD));
    channel.clock().sleep(SETTLE_MS);
    channel.drain();
    result->baudInUse = negotiateFastSpeed(channel, job.wantedBaud, job.chip.newBoot);
    if (speedIsOurs)
        qDebug() << "fast download at" << result->baudInUse << "baud";

    if (job.checkMark && testMarkBlank(channel))
        return ERR_FAST_UNTESTED;

    // Detection sets selectBank only from the device's own entry; without it no bank is known.
    if (job.chip.selectBank && !job.device)
        return ERR_FAST_BANK;
    const int partIndex = job.chip.partIndex;
    const QByteArray &image = job.image;
    const ImagePlace place = placeOfImage(partIndex, job.imageBase, image);
    const uint32_t flashOffset = job.chip.newBoot ? 0 : place.offset;
    if (const char bank = bankCommand(job, place)) {
        char reply[128];
        channel.drain();
        if (exchange(channel, &bank, 1, 1, REPLY_TIMEOUT_MS, reply) != FAST_ACK)
            return ERR_FAST_BANK;
    }

    // IAP's copy to flash takes 256, 512, 1024 or 4096 bytes, so parts with on-chip flash get
    // whole blocks filled with erased flash; external flash and the new boot take the last
    // block short.
    const bool wholeBlocks = GetPartFlashKiB(partIndex) != 0;
    // Our loaders take framed blocks, as large as their RAM allows, and pad the last IAP copy
    // themselves; the new boot keeps its two exchanges per block.
    const FrameInfo frames = job.chip.newBoot ? FrameInfo() : askFrameInfo(channel);
    const int frameBytes = frames.bytes;
    const int step = frameBytes > 0 ? frameBytes : BLOCK_BYTES;
    if (frameBytes > 0)
        qDebug() << "fast download: framed blocks of" << frameBytes << "bytes"
                 << (frames.lz4 ? "(LZ4 where it makes them smaller)" : "(raw: the loader decodes no LZ4)")
                 << (frames.window ? "- the next sent while the loader writes" : "");
    FrameTally tally;
    const int baud = speedIsOurs && result->baudInUse > 0 ? result->baudInUse : int(FAST_START_BAUD);
    const int length = image.size();
    int blankBlocks = 0;
    // A loader that receives while it writes gets the blocks as a stream.
    std::vector<FrameBlock> stream;
    std::vector<int> streamPercent;
    // The first block holds the last image byte: no block without image bytes is sent.
    for (int offset = length > 0 ? (length - 1) / step * step : -1; offset >= 0; offset -= step) {
        const int percent = int(qint64(length - offset) * 100 / length);
        if (!frames.window)
            progress(percent);
        if (blockAlreadyInFlash(job, offset, step, wholeBlocks)) {
            ++blankBlocks;
            continue;
        }
        if (frames.window) {
            stream.push_back({flashOffset + uint32_t(offset), image.constData() + offset, qMin(step, length - offset)});
            streamPercent.push_back(percent);
            continue;
        }
        // A framed block may reach the flash from its first sending on.
        if (frameBytes > 0 && !channel.cancelRequested())
            result->flashWritten = true;
        const int rc = frameBytes > 0
                           ? sendFrame(channel, flashOffset + uint32_t(offset), image.constData() + offset,
                                       qMin(step, length - offset), frames, baud, &tally)
                           : sendImageBlock(channel, job, offset, flashOffset, wholeBlocks, result);
        if (rc)
            return rc;
    }
    if (!stream.empty()) {
        if (!channel.cancelRequested())
            result->flashWritten = true;
        const int rc = sendFramesInWindow(channel, stream, frames, baud, &tally,
                                          [&](size_t i) { progress(streamPercent[i]); });
        if (rc)
            return rc;
    }
    result->compressedBlocks = tally.compressed;
    if (blankBlocks > 0)
        qDebug() << "fast download: blank blocks not sent:" << blankBlocks;
    if (tally.compressed > 0)
        qDebug() << "fast download:" << tally.compressed << "of" << tally.compressed + tally.raw
                 << "blocks compressed;" << tally.sentBytes << "bytes sent for" << tally.dataBytes;
    return JOB_OK;
}
