// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for the HEX conversion and the two image marks.
//
// An input whose first byte is even (every HEX file: ':' is 0x3A) is fed to the conversion as
// it stands. An odd first byte selects record mode: the rest is read as binary records that are
// written out as HEX text with correct checksums, so that mutations reach the placement of data
// (records out of order, extended addresses, the 64 MiB limit) instead of dying on checksums.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "image/chexbin.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void appendHexByte(QByteArray &text, uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
}

// Record mode. Each record: control byte, count, address high, address low, then up to count
// data bytes. Control bits 0-2: record type; 3: lower-case digits; 4: CR LF; 5: cut the record
// before its checksum; 6: wrong checksum; 7: no line end (next record on the same line).
QByteArray renderRecords(const uint8_t *data, size_t size)
{
    QByteArray text;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t control = data[at];
        const uint8_t type = control & 0x07;
        const uint8_t count = data[at + 1];
        const uint8_t addressHigh = data[at + 2];
        const uint8_t addressLow = data[at + 3];
        at += 4;
        const size_t available = std::min<size_t>(count, size - at);

        QByteArray record = ":";
        uint8_t sum = uint8_t(count + addressHigh + addressLow + type);
        for (uint8_t byte : {count, addressHigh, addressLow, type})
            appendHexByte(record, byte);
        for (size_t i = 0; i < available; ++i) {
            appendHexByte(record, data[at + i]);
            sum = uint8_t(sum + data[at + i]);
        }
        at += available;
        if (!(control & 0x20))
            appendHexByte(record, uint8_t(0x100 - sum) ^ ((control & 0x40) ? 0x01 : 0x00));
        if (control & 0x08)
            record = record.toLower();
        text += record;
        if (!(control & 0x80))
            text += (control & 0x10) ? "\r\n" : "\n";
    }
    return text;
}

void checkLoad(const QByteArray &text)
{
    CHexBin hex;
    const int result = hex.LoadHexFromMemory(text);
    require(result == HEX_LOAD_OK || result == HEX_LOAD_CHECKSUM_ERROR ||
            result == HEX_LOAD_LINE_LENGTH_ERROR || result == HEX_LOAD_TOO_LARGE ||
            result == HEX_LOAD_NO_DATA || result == HEX_LOAD_CUT_SHORT || result == HEX_LOAD_ELF ||
            result == HEX_LOAD_BINARY || result == HEX_LOAD_OVERLAP);

    const QByteArray image = hex.GetBin();
    const uint32_t base = hex.GetBaseAddress();
    require(uint32_t(image.size()) <= CHexBin::MAX_IMAGE_SIZE);
    // A load that succeeds always has something to program; one without data says so.
    require(result != HEX_LOAD_OK || !image.isEmpty());
    require(result != HEX_LOAD_NO_DATA || image.isEmpty());
    if (image.isEmpty())
        require(base == CHexBin::NO_BASE_ADDRESS);
    else
        require(uint64_t(base) + uint64_t(image.size()) <= uint64_t(1) << 32);

    CHexBin::CheckUniversalMarker(image);
    CHexBin::CheckUniversalHeader(image);

    // Every load starts from nothing: the same text gives the same outcome again.
    CHexBin again;
    require(again.LoadHexFromMemory(text) == result);
    require(again.GetBaseAddress() == base);
    require(again.GetBin() == image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), int(size));
    CHexBin::CheckUniversalMarker(raw);
    CHexBin::CheckUniversalHeader(raw);

    if (size > 0 && (data[0] & 1))
        checkLoad(renderRecords(data + 1, size - 1));
    else
        checkLoad(raw);
    return 0;
}
