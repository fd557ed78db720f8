// SPDX-License-Identifier: GPL-2.0-or-later
// The RAM loaders' LZ4 block decoder (loaders/common/lz4_block.c), built for the host.
// Byte 0 even: the rest are data (up to 16 KiB), compressed by liblz4 (byte 1 picks the fast
// or the high-compression mode); the block must decode to the data, both with the input apart
// and in place at the top of a loader's buffer, which must hold any block shorter than its
// data. Byte 0 odd: bytes 1-2 are an output capacity, the rest a block as it may arrive
// garbled; the decoder must fail or stay inside the capacity, never touch bytes of the block
// it has not read, agree with liblz4 when both decode, and never reach outside the buffer
// (AddressSanitizer sees the buffer's exact end).
#include <lz4.h>
#include <lz4hc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include "loaders/common/lz4_block.h"
}

namespace {

constexpr uint32_t FRAME_BYTES = 16384;                                // the largest loader frame
constexpr uint32_t BUFFER_BYTES = FRAME_BYTES + 4 + FRAME_BYTES / 128;  // its LZ4 buffer

void require(bool condition)
{
    if (!condition)
        abort();
}

// The block after an output room of capacity bytes: input and output apart.
int32_t decodeApart(const uint8_t *block, size_t length, uint32_t capacity, std::vector<uint8_t> &buffer)
{
    buffer.assign(capacity + length, 0xA5);
    memcpy(buffer.data() + capacity, block, length);
    const int32_t size = lz4_block_decode(buffer.data(), capacity, uint32_t(length), capacity);
    require(memcmp(buffer.data() + capacity, block, length) == 0);  // the input is only read
    return size;
}

// The block at the top of a loader's buffer, its CRC's two bytes after it.
int32_t decodeInPlace(const uint8_t *block, size_t length, uint32_t capacity, std::vector<uint8_t> &buffer)
{
    buffer.assign(BUFFER_BYTES, 0xA5);
    if (length + 2 > BUFFER_BYTES)
        return -1;
    const uint32_t at = uint32_t(BUFFER_BYTES - length - 2);
    memcpy(buffer.data() + at, block, length);
    return lz4_block_decode(buffer.data(), at, uint32_t(length), capacity);
}

void roundTrip(const uint8_t *data, size_t size, bool high)
{
    if (size == 0 || size > FRAME_BYTES)
        return;
    std::vector<char> block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))));
    const char *source = reinterpret_cast<const char *>(data);
    const int length = high ? LZ4_compress_HC(source, block.data(), int(size), int(block.size()), LZ4HC_CLEVEL_DEFAULT)
                            : LZ4_compress_default(source, block.data(), int(size), int(block.size()));
    require(length > 0);
    const uint8_t *packed = reinterpret_cast<const uint8_t *>(block.data());
    std::vector<uint8_t> buffer;
    require(decodeApart(packed, size_t(length), uint32_t(size), buffer) == int32_t(size));
    require(memcmp(buffer.data(), data, size) == 0);
    // One byte less of room: the block must fail, not write past it.
    require(decodeApart(packed, size_t(length), uint32_t(size - 1), buffer) < 0);
    if (size_t(length) < size) {
        require(decodeInPlace(packed, size_t(length), uint32_t(size), buffer) == int32_t(size));
        require(memcmp(buffer.data(), data, size) == 0);
    }
}

void garbled(const uint8_t *block, size_t length, uint32_t capacity)
{
    if (length == 0)
        return;
    std::vector<uint8_t> buffer;
    const int32_t size = decodeApart(block, length, capacity, buffer);
    require(size <= int32_t(capacity));
    std::vector<char> reference(capacity + 1);
    const int referenceSize = LZ4_decompress_safe(reinterpret_cast<const char *>(block), reference.data(),
                                                  int(length), int(capacity));
    if (size >= 0 && referenceSize >= 0) {
        require(size == referenceSize);
        require(memcmp(buffer.data(), reference.data(), size_t(size)) == 0);
    }
    std::vector<uint8_t> inPlace;
    const int32_t inPlaceSize = decodeInPlace(block, length, capacity < FRAME_BYTES ? capacity : FRAME_BYTES, inPlace);
    // In place the decoder may stop earlier (the room under the unread input), never differ.
    if (inPlaceSize >= 0 && size >= 0) {
        require(inPlaceSize == size);
        require(memcmp(inPlace.data(), buffer.data(), size_t(size)) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    if ((data[0] & 1) == 0) {
        roundTrip(data + 1, size - 1, (data[0] & 2) != 0);
    } else if (size >= 3) {
        const uint32_t capacity = (uint32_t(data[1]) | uint32_t(data[2]) << 8) % (FRAME_BYTES + 1);
        garbled(data + 3, size - 3, capacity);
    }
    return 0;
}
