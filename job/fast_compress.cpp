// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/fast_compress.h"

#include <lz4hc.h>

#include <cstring>
#include <vector>

extern "C" {
#include "loaders/common/fast_protocol.h"
#include "loaders/common/lz4_block.h"
}

namespace {

// The high-compression mode: a 16 KiB block costs the host about a millisecond, while every
// byte saved saves 11 us on the line even at 921600 baud.
constexpr int LEVEL = LZ4HC_CLEVEL_DEFAULT;

// The loader reads an LZ4 block into the top of its block buffer, which is its largest frame,
// 4 bytes and a margin of 1/128 of the frame long (FAST_LZ4_BUFFER_BYTES in
// loaders/common/fast_protocol.h), and decodes it in place towards the start.
constexpr int lz4BufferBytes(int frameBytes) { return frameBytes + 4 + frameBytes / 128; }
// The header's formula at its default frame size; each loader builds it for its own.
static_assert(lz4BufferBytes(FAST_FRAME_MAX_DATA) == FAST_LZ4_BUFFER_BYTES,
              "the host's LZ4 buffer must be the loaders' own");

// Decodes the block as the loader will: stored at the top of its buffer (its CRC-16 last),
// decoded towards the start.
bool decodesInLoader(const QByteArray &block, const char *data, int length, int frameBytes)
{
    std::vector<uint8_t> buffer(size_t(lz4BufferBytes(frameBytes)), 0);
    const size_t stored = size_t(block.size()) + 2;
    if (length > frameBytes || stored > buffer.size())
        return false;
    const uint32_t at = uint32_t(buffer.size() - stored);
    memcpy(buffer.data() + at, block.constData(), size_t(block.size()));
    return lz4_block_decode(buffer.data(), at, uint32_t(block.size()), uint32_t(length)) == length
           && memcmp(buffer.data(), data, size_t(length)) == 0;
}

}  // namespace

QByteArray compressForLoader(const char *data, int length, int frameBytes)
{
    if (length <= 0)
        return {};
    QByteArray block(length - 1, Qt::Uninitialized);  // the block must come out smaller
    const int size = LZ4_compress_HC(data, block.data(), length, block.size(), LEVEL);
    if (size <= 0)
        return {};
    block.truncate(size);
    return decodesInLoader(block, data, length, frameBytes) ? block : QByteArray();
}
