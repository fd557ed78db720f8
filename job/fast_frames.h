// SPDX-License-Identifier: GPL-2.0-or-later
// The framed fast download that our RAM loaders speak (loaders/common/fast_protocol.h): each
// block goes out with its header in one write and is answered once, so a block costs one
// round trip through the adapter instead of two. A refused block is read and dropped by the
// loader; a lost byte or a lost answer ends in a time-out, after which a run of sync bytes
// finds the block boundary again and the block goes once more.
// A loader that decodes LZ4 gets each block compressed where that makes it smaller
// (fast_compress.h); the block's CRC-16 is that of the decoded bytes, so a block that decodes
// wrong is answered as a CRC error, and it then goes once more raw.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

class IspChannel;

struct FrameInfo {
    int bytes = 0;     // the largest framed block; 0: only the one-block-at-a-time protocol
    bool lz4 = false;  // the loader takes LZ4 blocks
    bool window = false;  // named frames: the next block may go before this one's answer
};

// One block of the image for sendFramesInWindow: where it goes and its bytes (no CRC).
struct FrameBlock {
    uint32_t at = 0;
    const char *data = nullptr;
    int length = 0;
};

// What the job's blocks came to, for the debug output and the benchmark.
struct FrameTally {
    int compressed = 0;
    int raw = 0;
    int64_t dataBytes = 0;  // image bytes in the blocks taken
    int64_t sentBytes = 0;  // block bytes sent for them (compressed or raw), the last attempts
};

// Asks the loader for its largest framed block and whether it decodes LZ4 (a chip no loader
// serves answers FAST_REFUSED: no frames).
FrameInfo askFrameInfo(IspChannel &channel);

// Sends one framed block (data without its CRC) until the loader takes it. JOB_OK, or
// ERR_FAST_HEADER / ERR_FAST_DATA once the attempts are spent; info says what the loader
// takes (the block size for the resynchronisation), baud is the line's speed (for the
// time-outs). tally, when given, counts the block.
int sendFrame(IspChannel &channel, uint32_t at, const char *data, int length, const FrameInfo &info, int baud,
              FrameTally *tally = nullptr);

// Sends the blocks in their order as named frames, the next one while the loader writes the
// last (at most FAST_WINDOW_BLOCKS unanswered); the last block of the list goes alone, after
// every other one is taken. A block answered other than FAST_ACK, or not answered, sends the
// sync run and all unanswered blocks again from the oldest (the loader answers FAST_ACK without
// a second write for one it wrote already). sending(i) is called as block i first goes out.
// JOB_OK, or as sendFrame once a block's attempts are spent.
int sendFramesInWindow(IspChannel &channel, const std::vector<FrameBlock> &blocks, const FrameInfo &info, int baud,
                       FrameTally *tally, const std::function<void(size_t)> &sending);

// Reads length bytes (at most info.bytes) of the loader's flash (bank) at offset at into out
// with FAST_READ, asking again after a CRC error, a refused header or silence (the sync run
// first finds the command boundary). JOB_OK; ERR_FAST_HEADER when the loader refuses the
// range; ERR_READ_FAILED once the attempts are spent.
int readFrame(IspChannel &channel, uint32_t at, char *out, int length, const FrameInfo &info, int baud);
// length bytes from offset at in blocks of info.bytes, the next block's request sent while a
// block comes in; a failed block is read again alone (readFrame). progress gets the bytes done.
int readFrames(IspChannel &channel, uint32_t at, char *out, uint32_t length, const FrameInfo &info, int baud,
               const std::function<void(uint32_t)> &progress);
