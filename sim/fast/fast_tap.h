// SPDX-License-Identifier: GPL-2.0-or-later
// Watches the fast download between the host and a RAM loader running on the emulated core:
// logs each command and block for the report, numbers the blocks, and injects the fast-download
// faults into the byte stream (a header made to point outside the flash, a data byte flipped so
// the loader's CRC fails, a byte lost, an answer lost) or into the IAP copy of a given block.
// A framed block (FAST_FRAME) comes in one piece and is answered once; the sync bytes the host
// sends to find the block boundary again are not logged. FAST_READ is logged with its range;
// the flash bytes it answers pass untouched. A FAST_FRAME_LZ4 block is decoded
// here too (with liblz4): one that does not decode to its length and CRC is a host error.
// Named frames (FAST_FRAME_NAMED, FAST_FRAME_LZ4_NAMED) may follow one another before their
// answers; each answer (answer byte, tag, check byte) goes to the oldest block sent whole.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/fault/fault_plan.h"
#include "sim/report/report.h"

namespace lpcsim {

class FastTap {
public:
    FastTap(FaultPlan &faults, Report &report) : faults_(faults), report_(report) {}

    void reset();                    // a new program started
    // Returns the byte the loader gets, or -1 when it is lost on the way.
    int hostByte(uint8_t byte);
    // False when the byte is lost on the way to the host.
    bool chipByte(uint8_t byte);
    bool endSeen() const { return endSeen_; }
    // Non-zero: the IAP status the current block's copy must fail with.
    uint32_t iapFault();

private:
    enum class State { Command, Header, HeaderAnswer, Data, DataAnswer, Speed, SpeedAnswer,
                       SpeedConfirm, SpeedConfirmAnswer, FrameHeader, FrameData, Crc, CrcAnswer, ReadHeader };

    void startBlock();
    uint8_t dataByte(uint8_t byte, bool *lost);
    void checkLz4Block();
    bool isLz4Frame() const;
    void frameSentWhole();
    bool namedAnswerByte(uint8_t byte);

    FaultPlan &faults_;
    Report &report_;
    State state_ = State::Command;
    uint8_t header_[11] = {};  // a block or frame header's bytes, the speed's four or a CRC range's eight
    uint8_t passedHeader_[12] = {};  // a frame header as the loader gets it, command byte first
    // After the command byte: 8 (FAST_FRAME), 10 (FAST_FRAME_LZ4), one more when named.
    int frameHeaderBytes_ = 8;
    uint32_t lz4Decoded_ = 0;        // FAST_FRAME_LZ4: the decoded length the header states
    std::vector<uint8_t> lz4Sent_;   // FAST_FRAME_LZ4: the block and CRC as the host sent them
    int headerCount_ = 0;
    uint32_t dataRemaining_ = 0;
    uint32_t dataSeen_ = 0;
    int block_ = 0;
    bool blockDone_ = true;
    int rangeForced_ = 0;
    bool forceRange_ = false;
    bool iapUsed_ = false;
    bool endSeen_ = false;
    bool frameAnswerDue_ = false;
    bool named_ = false;            // the frame being received is a named one
    std::deque<int> namedDue_;      // named blocks sent whole, oldest first, awaiting answers
    int namedAnswerSeen_ = 0;       // bytes of the oldest one's answer so far
    int iapFaultedBlock_ = 0;       // the named block whose IAP copy was made to fail
    int rangeRetry_ = 0;            // a named block refused for its range: the next goes as it
    int namedTop_ = 0;              // the highest named block number given
    int namedRangeForced_ = 0;      // named attempts of the range fault's block made to fail
    std::deque<uint32_t> pendingReads_;  // FAST_READs asked: each answer's data and CRC bytes
    uint32_t readAnswerSeen_ = 0;        // bytes of the oldest one's answer so far  // a frame has been sent whole; its answer is the next byte
};

}  // namespace lpcsim
