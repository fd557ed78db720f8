// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/hex_writer.h"

#include <algorithm>

namespace {

constexpr int RECORD_BYTES = 16;

void appendRecord(QByteArray &text, uint8_t type, uint16_t offset, const char *data, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    uint8_t sum = uint8_t(count) + uint8_t(offset >> 8) + uint8_t(offset) + type;
    auto hexByte = [&text](uint8_t b) {
        text.append(digits[b >> 4]).append(digits[b & 0xF]);
    };
    text.append(':');
    hexByte(uint8_t(count));
    hexByte(uint8_t(offset >> 8));
    hexByte(uint8_t(offset));
    hexByte(type);
    for (int i = 0; i < count; ++i) {
        hexByte(uint8_t(data[i]));
        sum = uint8_t(sum + uint8_t(data[i]));
    }
    hexByte(uint8_t(0x100 - sum));
    text.append("\r\n");
}

}  // namespace

QByteArray intelHexText(const std::vector<MemoryPiece> &pieces)
{
    std::vector<const MemoryPiece *> order;
    for (const MemoryPiece &piece : pieces)
        order.push_back(&piece);
    std::sort(order.begin(), order.end(), [](const MemoryPiece *a, const MemoryPiece *b) { return a->address < b->address; });
    QByteArray text;
    uint32_t upper = 0;  // the extended linear address in force; 0 until a record sets another
    for (const MemoryPiece *piece : order) {
        const QByteArray &bytes = piece->bytes;
        for (int at = 0; at < bytes.size();) {
            const uint32_t address = piece->address + uint32_t(at);
            if ((address >> 16) != upper) {
                upper = address >> 16;
                const char base[2] = {char(upper >> 8), char(upper & 0xFF)};
                appendRecord(text, 0x04, 0, base, 2);
            }
            // A record never crosses a 64 KiB boundary: its offset is 16 bits.
            const int toBoundary = int(0x10000 - (address & 0xFFFF));
            const int count = std::min({RECORD_BYTES, bytes.size() - at, toBoundary});
            appendRecord(text, 0x00, uint16_t(address & 0xFFFF), bytes.constData() + at, count);
            at += count;
        }
    }
    appendRecord(text, 0x01, 0, nullptr, 0);
    return text;
}
