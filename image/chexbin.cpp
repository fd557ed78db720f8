// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/chexbin.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "image/hex_reader.h"
#include "image/image_kind.h"

namespace {

// Process-wide, shared by every CHexBin (only the job's worker thread loads, one load at a time).
// While a load runs, hexImage holds frontRoom bytes of HOLE_FILL in front of the image, so
// that records written from the top of the flash downwards do not move the whole image each
// time; the room is cut off when the load ends.
QByteArray hexImage;
uint32_t frontRoom = 0;
uint32_t hexBaseAddress = CHexBin::NO_BASE_ADDRESS;
int hexError = HEX_LOAD_OK;
HexState hexState;
// Beside hexImage, byte for byte (front room included): 1 where a record has set the byte, so
// that a second record giving it other data is caught however the records are ordered.
QByteArray hexWritten;
bool endRecordSeen = false;
int currentLine = 1;  // the input line being fed to the reader, from 1
// An overlap: the first address two records disagree on, and both records' lines. While
// findingEarlierLine, the input is read again only to find the first record covering it.
uint32_t overlapAddress = 0;
int overlapEarlierLine = 0;
int overlapLaterLine = 0;
bool findingEarlierLine = false;

constexpr uint8_t RECORD_DATA = 0x00;
constexpr uint8_t RECORD_END_OF_FILE = 0x01;
// How much of the input's start decides whether it is Intel HEX at all.
constexpr qint64 KIND_SNIFF_BYTES = 512;

// Longest piece fed to the reader at once. The reader needs no whole lines, and an error only
// stops reading after its line, so pieces of a longer line behave exactly like the whole line.
constexpr qint64 MAX_PIECE = 64 * 1024;

constexpr int UNIVERSAL_MARKER_OFFSET = 0x14;
constexpr uint32_t UNIVERSAL_MARKER = 0x20061003u;
constexpr int NEWBOOT_HEADER_OFFSET = 0x1000;
constexpr int NEWBOOT_HEADER_END_OFFSET = 0x1018;
constexpr int NEWBOOT_HEADER_SIZE = 0x1C;
constexpr uint32_t NEWBOOT_HEADER_FRAME = 0x51FA1BF0u;
constexpr int NEWBOOT_UNIVERSAL_BYTE_OFFSET = 0x1005;

uint32_t readLittleEndian32(const QByteArray &image, int offset)
{
    const auto *p = reinterpret_cast<const uint8_t *>(image.constData()) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t imageSize()
{
    return uint64_t(hexImage.size()) - frontRoom;
}

void appendHoles(uint64_t count)
{
    hexImage.append(QByteArray(int(count), CHexBin::HOLE_FILL));
    hexWritten.append(QByteArray(int(count), '\0'));
}

// A byte set twice to different values: the file says two things about one address, and no
// choice between them is safe to program. The same value twice is harmless (tools that merge
// HEX files repeat records).
bool findsOverlap(uint64_t at, uint32_t address, const uint8_t *data, uint32_t length)
{
    const char *written = hexWritten.constData() + at;
    const auto *old = reinterpret_cast<const uint8_t *>(hexImage.constData()) + at;
    for (uint32_t i = 0; i < length; ++i) {
        if (written[i] && old[i] != data[i]) {
            overlapAddress = address + i;
            overlapLaterLine = currentLine;
            return true;
        }
    }
    return false;
}

// Puts a data record's bytes at their absolute address. Records may come in any order: one
// below the base grows the image at the front and lowers the base, one inside the image
// overwrites, one behind it grows the image; bytes between records stay HOLE_FILL.
// Growing at either end takes amortised constant time per byte, so the order of the records
// does not change the time a load takes by more than a constant factor.
int placeData(uint32_t address, const uint8_t *data, uint32_t length)
{
    // The image's byte i is address base + i, so no record may run past the 32-bit space.
    if (uint64_t(address) + length > uint64_t(UINT32_MAX) + 1)
        return HEX_LOAD_TOO_LARGE;

    const uint64_t size = imageSize();
    if (size == 0)
        hexBaseAddress = address;
    uint64_t frontGrowth = 0;
    uint64_t offset = 0;
    if (address < hexBaseAddress)
        frontGrowth = hexBaseAddress - address;
    else
        offset = address - hexBaseAddress;
    const uint64_t newSize = std::max(size + frontGrowth, offset + length);
    if (newSize > CHexBin::MAX_IMAGE_SIZE)
        return HEX_LOAD_TOO_LARGE;

    if (frontGrowth > frontRoom) {
        // As much room again as the image will hold: the image moves O(log n) times at most.
        const uint64_t room = size + frontGrowth;
        hexImage.prepend(QByteArray(int(room - frontRoom), CHexBin::HOLE_FILL));
        hexWritten.prepend(QByteArray(int(room - frontRoom), '\0'));
        frontRoom = uint32_t(room);
    }
    if (frontGrowth != 0) {
        frontRoom -= uint32_t(frontGrowth);
        hexBaseAddress = address;
    }
    const uint64_t end = frontRoom + offset + length;
    if (end > uint64_t(hexImage.size()))
        appendHoles(end - uint64_t(hexImage.size()));
    const uint64_t at = frontRoom + offset;
    if (findsOverlap(at, address, data, length))
        return HEX_LOAD_OVERLAP;
    std::memcpy(hexImage.data() + at, data, length);
    std::memset(hexWritten.data() + at, 1, length);
    return HEX_LOAD_OK;
}

// The room in front of the image is only needed while records are placed.
void endLoad()
{
    if (frontRoom != 0) {
        hexImage.remove(0, int(frontRoom));
        frontRoom = 0;
    }
    hexWritten = QByteArray();
}

// The second pass after an overlap: the first record before the later one that covers the
// address. Only data records matter; the reader still follows the extended addresses.
bool findEarlierRecord(const HexState *state, uint8_t recordType)
{
    if (recordType != RECORD_DATA || overlapEarlierLine != 0 || currentLine >= overlapLaterLine)
        return true;
    const uint32_t address = uint32_t(state->segment) * 16u + state->address;
    if (uint64_t(overlapAddress) >= address && uint64_t(overlapAddress) < uint64_t(address) + state->length)
        overlapEarlierLine = currentLine;
    return true;
}

// Feeds the input to the reader a line (or MAX_PIECE bytes) at a time, counting lines, until
// the input ends, the load fails or stop asks. False: a read failed.
bool feedReader(QIODevice &input, const CHexBin::StopRequest &stop)
{
    QByteArray piece(int(MAX_PIECE) + 1, Qt::Uninitialized);  // readLine adds a zero
    while (hexError == HEX_LOAD_OK && !input.atEnd()) {
        if (findingEarlierLine && (overlapEarlierLine != 0 || currentLine >= overlapLaterLine))
            return true;
        if (stop && stop()) {
            hexError = HEX_LOAD_CANCELLED;
            return true;
        }
        const qint64 before = input.pos();
        const qint64 n = input.readLine(piece.data(), piece.size());
        // Nothing read, and the device stayed where it was, before the end: it failed. What came
        // so far is only part of the file and must never be programmed as the whole image. (In
        // text mode a line of a lone CR reads as nothing, even as an error, yet moves on.)
        if (n > 0) {
            HexReadBytes(&hexState, piece.constData(), int(n));
            if (piece.at(int(n) - 1) == '\n')
                ++currentLine;
        } else if (input.pos() == before) {
            return false;
        }
    }
    return true;
}

// What the input's first bytes say it is, as a load result: 0 for text that may be HEX.
int refuseOtherKinds(QIODevice &input)
{
    switch (sniffImageKind(input.peek(KIND_SNIFF_BYTES))) {
    case ImageKind::Elf:
        return HEX_LOAD_ELF;
    case ImageKind::RawBinary:
        return HEX_LOAD_BINARY;
    case ImageKind::IntelHex:
    case ImageKind::OtherText:
        break;
    }
    return HEX_LOAD_OK;
}

}  // namespace

bool OnHexRecord(HexState *state, uint8_t recordType, uint8_t checksumError)
{
    if (findingEarlierLine)
        return checksumError == 0 && findEarlierRecord(state, recordType);
    if (hexError != HEX_LOAD_OK)
        return false;  // the first error of a load stands; nothing is placed behind it
    if (checksumError != 0) {
        hexError = HEX_LOAD_CHECKSUM_ERROR;
        return false;
    }
    if (state->length < state->lineLength) {
        hexError = HEX_LOAD_LINE_LENGTH_ERROR;
        return false;
    }
    if (recordType == RECORD_END_OF_FILE)
        endRecordSeen = true;
    if (recordType != RECORD_DATA)
        return true;  // 02 and 04 move the extended address in the reader; 01, 03, 05-07 do nothing

    const uint32_t address = uint32_t(state->segment) * 16u + state->address;
    hexError = placeData(address, state->data, state->length);
    return hexError == HEX_LOAD_OK;
}

CHexBin::CHexBin(QObject *parent) : QObject(parent) {}

void CHexBin::beginLoad()
{
    hexError = HEX_LOAD_OK;
    hexBaseAddress = NO_BASE_ADDRESS;
    hexImage.clear();
    hexWritten.clear();
    frontRoom = 0;
    endRecordSeen = false;
    currentLine = 1;
    overlapAddress = 0;
    overlapEarlierLine = 0;
    overlapLaterLine = 0;
    findingEarlierLine = false;
    HexBeginRead(&hexState);
}

int CHexBin::readFrom(QIODevice &input, const StopRequest &stop)
{
    hexError = refuseOtherKinds(input);
    if (hexError != HEX_LOAD_OK)
        return hexError;
    if (!feedReader(input, stop))
        hexError = HEX_LOAD_OPEN_ERROR;
    if (hexError == HEX_LOAD_OVERLAP)
        findOverlapEarlierLine(input);
    const auto *file = qobject_cast<const QFileDevice *>(&input);
    if (hexError == HEX_LOAD_OK && file && file->error() != QFileDevice::NoError)
        hexError = HEX_LOAD_OPEN_ERROR;
    if (hexError == HEX_LOAD_OK)
        HexFinishRecord(&hexState);  // a record cut short by the end of the input
    endLoad();
    // A file without data would reach the chip as an empty image.
    if (hexError == HEX_LOAD_OK && hexImage.isEmpty())
        hexError = HEX_LOAD_NO_DATA;
    // Every tool that writes Intel HEX ends it with the end-of-file record; without it the
    // file is most likely a copy cut short, and its missing tail would be left erased.
    if (hexError == HEX_LOAD_OK && !endRecordSeen)
        hexError = HEX_LOAD_CUT_SHORT;
    if (hexError == HEX_LOAD_CANCELLED)
        hexImage.clear();
    return hexError;
}

// Reads the input again from its start, up to the later record, to name the earlier one.
// A device that cannot go back (a pipe) leaves the earlier line unknown.
void CHexBin::findOverlapEarlierLine(QIODevice &input)
{
    if (input.isSequential() || !input.seek(0))
        return;
    findingEarlierLine = true;
    currentLine = 1;
    hexError = HEX_LOAD_OK;
    HexBeginRead(&hexState);
    feedReader(input, {});
    findingEarlierLine = false;
    hexError = HEX_LOAD_OVERLAP;
}

void CHexBin::GetOverlapLines(int *earlier, int *later)
{
    *earlier = overlapEarlierLine;
    *later = overlapLaterLine;
}

int CHexBin::LoadHex(const QString &path, const StopRequest &stop)
{
    beginLoad();
    // Checked before the open: opening a FIFO waits for a writer, and a device such as
    // /dev/zero never ends. Neither is a firmware file.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        hexError = HEX_LOAD_NOT_A_FILE;
        return hexError;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        hexError = HEX_LOAD_OPEN_ERROR;
        return hexError;
    }
    return readFrom(file, stop);
}

int CHexBin::LoadHexFromMemory(const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    return LoadHexFrom(buffer);
}

int CHexBin::LoadHexFrom(QIODevice &input, const StopRequest &stop)
{
    beginLoad();
    if (!input.isReadable()) {
        hexError = HEX_LOAD_OPEN_ERROR;
        return hexError;
    }
    return readFrom(input, stop);
}

QByteArray CHexBin::GetBin() const
{
    return hexImage;
}

uint32_t CHexBin::GetBaseAddress() const
{
    return hexBaseAddress;
}

bool CHexBin::CheckUniversalMarker(const QByteArray &image)
{
    return image.size() >= UNIVERSAL_MARKER_OFFSET + 4 &&
           readLittleEndian32(image, UNIVERSAL_MARKER_OFFSET) == UNIVERSAL_MARKER;
}

bool CHexBin::CheckUniversalHeader(const QByteArray &image)
{
    return image.size() >= NEWBOOT_HEADER_OFFSET + NEWBOOT_HEADER_SIZE &&
           readLittleEndian32(image, NEWBOOT_HEADER_OFFSET) == NEWBOOT_HEADER_FRAME &&
           readLittleEndian32(image, NEWBOOT_HEADER_END_OFFSET) == NEWBOOT_HEADER_FRAME &&
           uint8_t(image.at(NEWBOOT_UNIVERSAL_BYTE_OFFSET)) == 0xFF;
}
