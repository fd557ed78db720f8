// SPDX-License-Identifier: GPL-2.0-or-later
// The framed fast download that our RAM loaders speak (loaders/common/fast_protocol.h): each
// block goes out with its header in one write and is answered once, so a block costs one
// round trip through the adapter instead of two. A refused block is read and dropped by the
// loader; a lost byte or a lost answer ends in a time-out, after which a run of sync bytes
// finds the block boundary again and the block goes once more.
#pragma once
#include <cstdint>

class ISP_thread;

// Asks the loader for its largest framed block. 0 when it takes only the one-block-at-a-time
// protocol (a chip no loader serves answers FAST_REFUSED).
int askFrameBytes(ISP_thread &job);

// Sends one framed block (data without its CRC) until the loader takes it. JOB_OK, or
// ERR_FAST_HEADER / ERR_FAST_DATA once the attempts are spent; frameBytes is the loader's
// largest block (for the resynchronisation), baud the line's speed (for the time-outs).
int sendFrame(ISP_thread &job, uint32_t at, const char *data, int length, int frameBytes, int baud);
