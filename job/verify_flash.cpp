// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-image verification after the write: the flash the image went to is read back from the
// chip and compared with the image, so a block written to the wrong place, a write that did
// not hold or a copy that went wrong fails the job instead of passing as acknowledged.
// Our RAM loaders and the ROMs with "S" give a CRC-32 of a range; a mismatch is narrowed down
// by halving the range until the first differing byte is found. The other ROMs' flash is
// read with R and compared byte by byte. A ROM that refuses the read-back for its code read
// protection (19) has not been verified: the job ends with the protection's code.
#include <QDebug>
#include <cstdio>
#include <cstring>
#include <functional>

#include "job/error_codes.h"
#include "job/flash_crc.h"
#include "job/image_place.h"
#include "job/isp_commands.h"
#include "job/isp_channel.h"
#include "job/rom_read.h"
#include "job/stage_requests.h"

#include "loaders/common/fast_protocol.h"
#include "parts/flash_readback.h"
#include "parts/lpc_parts.h"

namespace {

// The loader reads its flash at some MB/s; the slowest (a 12 MHz core) needs under 1 s a MiB.
constexpr int CRC_BASE_TIMEOUT_MS = 2000;
constexpr int CRC_BYTES_PER_MS = 256;
constexpr int READ_ATTEMPTS = 3;  // a block of R lines whose checksum fails is asked for again
constexpr int UU_LINES_PER_BLOCK = 20;
constexpr int UU_BYTES_PER_LINE = 45;

// The chip's CRC of `length` bytes at `at` (the reader's own address scheme): JOB_OK with
// *crc, ERR_VERIFY_NO_ANSWER, or ERR_DETECT_PROTECTED when the ROM refuses for protection.
using ChipCrc = std::function<int(uint32_t at, uint32_t length, uint32_t *crc)>;
using HostCrc = uint32_t (*)(const char *, size_t);

uint32_t readLe32(const char *p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16
           | uint32_t(uint8_t(p[3])) << 24;
}

// FAST_CRC to our RAM loader: offset and length in its flash (bank); 4 CRC bytes and FAST_ACK.
int loaderCrc(IspChannel &channel, uint32_t offset, uint32_t length, uint32_t *crc)
{
    char request[9] = {FAST_CRC};
    for (int i = 0; i < 4; ++i) {
        request[1 + i] = char(offset >> (8 * i));
        request[5 + i] = char(length >> (8 * i));
    }
    char reply[128] = {};
    int received = 0;
    channel.drain();
    channel.sendBlock(request, sizeof request);
    channel.receiveBytes(reply, sizeof reply - 1, &received, 5,
                         CRC_BASE_TIMEOUT_MS + int(length / CRC_BYTES_PER_MS));
    if (received != 5 || reply[4] != FAST_ACK)
        return ERR_VERIFY_NO_ANSWER;
    *crc = readLe32(reply);
    return JOB_OK;
}

// "S <address> <bytes>": the CRC in decimal after the code (or 19 under CRP).
int romCrc(IspChannel &channel, uint32_t address, uint32_t length, uint32_t *crc)
{
    channel.drain();
    const IspReply reply = ispReadCrc(channel, address, length, crc);
    if (reply.refusedForProtection())
        return ERR_DETECT_PROTECTED;
    return reply.ok() ? JOB_OK : ERR_VERIFY_NO_ANSWER;
}

// Compares [0, length) of expected with the chip through its CRC; on a mismatch halves the
// range (lower half first) down to one step, so *firstDifference is the first differing byte.
// step: the smallest length the chip takes (the ROM's S counts whole words).
int compareByCrc(const ChipCrc &chipCrc, HostCrc hostCrc, uint32_t base, const QByteArray &expected,
                 uint32_t step, qint64 *firstDifference)
{
    uint32_t crc = 0;
    uint32_t at = 0;
    uint32_t length = uint32_t(expected.size());
    if (const int code = chipCrc(base, length, &crc))
        return code;
    if (crc == hostCrc(expected.constData(), length))
        return JOB_OK;
    while (length > step) {
        const uint32_t half = (length / 2 + step - 1) / step * step;
        if (const int code = chipCrc(base + at, half, &crc))
            return code;
        if (crc != hostCrc(expected.constData() + at, half)) {
            length = half;
        } else {
            at += half;
            length -= half;
        }
    }
    *firstDifference = at;
    return ERR_VERIFY_MISMATCH;
}

int uuValue(char c)
{
    return (c - 0x20) & 0x3F;
}

// One UU line into bytes; the count of bytes it says it holds, or -1 for a malformed line.
int uuDecodeLine(const char *line, int length, char *out)
{
    if (length < 1)
        return -1;
    const int count = uuValue(line[0]);
    const int groups = (count + 2) / 3;
    if (count > UU_BYTES_PER_LINE || length < 1 + 4 * groups)
        return -1;
    for (int g = 0; g < groups; ++g) {
        const char *c = line + 1 + 4 * g;
        const uint32_t bits = uint32_t(uuValue(c[0])) << 18 | uint32_t(uuValue(c[1])) << 12
                              | uint32_t(uuValue(c[2])) << 6 | uint32_t(uuValue(c[3]));
        for (int k = 0; k < 3 && 3 * g + k < count; ++k)
            out[3 * g + k] = char(bits >> (16 - 8 * k));
    }
    return count;
}

// One block of R's data phase: its lines and the checksum line, answered OK when the sum
// agrees, else RESEND (up to READ_ATTEMPTS times). The block's bytes go to out.
bool readUuBlock(IspChannel &channel, int blockBytes, char *out)
{
    const int lines = (blockBytes + UU_BYTES_PER_LINE - 1) / UU_BYTES_PER_LINE;
    static char text[UU_LINES_PER_BLOCK * 64 + 64];
    for (int attempt = 0; attempt < READ_ATTEMPTS; ++attempt) {
        int received = 0;
        if (attempt > 0)
            channel.send("RESEND\r\n");
        channel.receiveLines(text, int(sizeof text) - 1, &received, lines + 1, ISP_TIMEOUTS.commandMs);
        int got = 0;
        uint32_t sum = 0;
        const char *p = text;
        bool good = true;
        for (int line = 0; line < lines && good; ++line) {
            const char *end = strchr(p, '\n');
            const int n = end ? uuDecodeLine(p, int(end - p), out + got) : -1;
            good = n > 0 && got + n <= blockBytes;
            if (good) {
                for (int i = 0; i < n; ++i)
                    sum += uint8_t(out[got + i]);
                got += n;
                p = end + 1;
            }
        }
        char *end = nullptr;
        if (good && got == blockBytes && strtoul(p, &end, 10) == sum && end != p) {
            channel.send("OK\r\n");
            return true;
        }
    }
    return false;
}

// "R <address> <bytes>" of the range, sent with echo off, and a byte-by-byte comparison.
// *commandMode: the chip has left R's data phase (R refused, or every block taken).
int readAndCompare(IspChannel &channel, uint32_t address, const QByteArray &expected, qint64 *firstDifference,
                   bool *commandMode)
{
    channel.drain();
    const IspReply reply = ispReadMemory(channel, address, int(expected.size()));
    *commandMode = true;
    if (reply.refusedForProtection())
        return ERR_DETECT_PROTECTED;
    if (!reply.ok())
        return ERR_VERIFY_NO_ANSWER;
    *commandMode = false;
    QByteArray flash(expected.size(), 0);
    const int blockBytes = UU_LINES_PER_BLOCK * UU_BYTES_PER_LINE;
    for (int at = 0; at < expected.size(); at += blockBytes) {
        if (!readUuBlock(channel, qMin(blockBytes, expected.size() - at), flash.data() + at))
            return ERR_VERIFY_NO_ANSWER;
    }
    *commandMode = true;
    for (int i = 0; i < expected.size(); ++i) {
        if (flash[i] != expected[i]) {
            *firstDifference = i;
            return ERR_VERIFY_MISMATCH;
        }
    }
    return JOB_OK;
}

// The read-back through R runs with echo off. While echo is on the ROM sends back what it
// receives (UM10429 Table 154); whether that includes our OK/RESEND during R's data phase is
// not documented, and such an echo would stand where the next block's first line belongs. With
// echo off no ROM echoes them, whichever habit it has, and nothing has to be guessed or waited
// for. Echo goes back on afterwards, since every other exchange is judged by its echo.
int compareByRead(IspChannel &channel, uint32_t address, const QByteArray &expected, qint64 *firstDifference)
{
    channel.drain();
    if (!ispSetEcho(channel, false).ok())
        return ERR_VERIFY_NO_ANSWER;
    bool commandMode = true;
    const int code = readAndCompare(channel, address, expected, firstDifference, &commandMode);
    if (!commandMode)
        return code;  // the chip still waits in R's data phase; the job ends here anyway
    // The comparison stands either way: the job ends after it and its next session starts
    // with echo on again.
    if (!ispSetEcho(channel, true).ok())
        qDebug().noquote() << "verify: the chip did not answer \"A 1\"; its echo may stay off";
    return code;
}

}  // namespace

// As compareByRead, echo off around R; the data phase in UU lines or, on the LPC8xx, binary
// (UM10800 "Read memory": the bytes themselves, no lines and no checksum).
bool romReadFlash(IspChannel &channel, IspDataPhase phase, uint32_t address, int length, char *out)
{
    channel.drain();
    if (!ispSetEcho(channel, false).ok())
        return false;
    bool good = ispReadMemory(channel, address, length).ok();
    if (good && phase == ISP_DATA_BINARY) {
        QByteArray bytes(length + 1, 0);
        int received = 0;
        channel.receiveBytes(bytes.data(), bytes.size(), &received, length,
                             ISP_TIMEOUTS.commandMs + length / ISP_TIMEOUTS.binaryBytesPerMs);
        good = received == length;
        if (good)
            memcpy(out, bytes.constData(), size_t(length));
    } else if (good) {
        const int blockBytes = UU_LINES_PER_BLOCK * UU_BYTES_PER_LINE;
        for (int at = 0; at < length && good; at += blockBytes)
            good = readUuBlock(channel, qMin(blockBytes, length - at), out + at);
        if (!good)
            return false;  // the chip still waits in R's data phase; the job ends here
    }
    return ispSetEcho(channel, true).ok() && good;
}

int verifyImage(IspChannel &channel, const ImageOnPart &target, bool throughLoader, qint64 *firstDifference)
{
    *firstDifference = -1;
    const int partIndex = target.partIndex;
    const uint32_t imageBase = target.base;
    const QByteArray &image = target.image;
    const ImagePlace place = placeOfImage(partIndex, imageBase, image);
    if (image.isEmpty() || !place.inside)
        return JOB_OK;  // the check stage refuses these before anything is written
    qint64 difference = -1;
    int code = JOB_OK;
    uint32_t verifiedFrom = 0;  // image offset where the compared range begins
    if (throughLoader) {
        const ChipCrc crc = [&channel](uint32_t at, uint32_t length, uint32_t *value) {
            return loaderCrc(channel, at, length, value);
        };
        code = compareByCrc(crc, crc32Ieee, place.offset, image, 1, &difference);
    } else {
        // The lowest bytes of the flash show the boot ROM to the ROM's own reads; what lies
        // there is left out rather than called different.
        const FlashReadback readback = GetFlashReadback(GetPartFamily(partIndex));
        const uint32_t window = readback.bootWindowBytes;
        if (imageBase < window)
            verifiedFrom = qMin(uint32_t(image.size()), window - imageBase);
        QByteArray expected = image.mid(int(verifiedFrom));
        // The pieces were written in whole copies padded with erased flash: whole words read.
        expected.append(QByteArray((4 - expected.size() % 4) % 4, char(0xFF)));
        const uint32_t address = imageBase + verifiedFrom;
        if (verifiedFrom > 0)
            qDebug().noquote() << "verify: the first" << verifiedFrom
                               << "bytes lie under the boot ROM window and are not read back";
        if (expected.isEmpty())
            code = JOB_OK;
        else if (readback.readCrcCommand)
            code = compareByCrc(
                [&channel](uint32_t at, uint32_t length, uint32_t *value) {
                    return romCrc(channel, at, length, value);
                },
                crc32Ieee, address, expected, 4, &difference);
        else
            code = compareByRead(channel, address, expected, &difference);
    }
    if (code == ERR_VERIFY_MISMATCH) {
        *firstDifference = qint64(imageBase) + qint64(verifiedFrom) + difference;
        qDebug().noquote() << "verify: flash differs from the image, first at 0x"
                                  + QString::number(*firstDifference, 16);
    } else if (code == ERR_VERIFY_NO_ANSWER) {
        qDebug().noquote() << "verify: the chip gave no check value of its flash";
    } else if (code == ERR_DETECT_PROTECTED) {
        qDebug().noquote() << "verify: the chip refuses to read its flash back: code read protection is on;"
                           << "the image is not verified";
    }
    return code;
}
