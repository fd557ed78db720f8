// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/fast/fast_tap.h"

#include <lz4.h>

#include <algorithm>
#include <cstdio>

#include "sim/fast/checksums.h"
#include "sim/fast/fast_protocol.h"

namespace lpcsim {

void FastTap::reset()
{
    state_ = State::Command;
    headerCount_ = 0;
    dataRemaining_ = 0;
    dataSeen_ = 0;
    block_ = 0;
    blockDone_ = true;
    rangeForced_ = 0;
    forceRange_ = false;
    iapUsed_ = false;
    endSeen_ = false;
    frameAnswerDue_ = false;
    named_ = false;
    namedDue_.clear();
    namedAnswerSeen_ = 0;
    iapFaultedBlock_ = 0;
    rangeRetry_ = 0;
    namedTop_ = 0;
    namedRangeForced_ = 0;
    pendingReads_.clear();
    readAnswerSeen_ = 0;
}

void FastTap::startBlock()
{
    if (blockDone_) {
        ++block_;
        blockDone_ = false;
        rangeForced_ = 0;
    }
    forceRange_ = block_ == faults_.fastRangeBlock && rangeForced_ < faults_.fastRangeTimes;
    if (forceRange_)
        ++rangeForced_;
    headerCount_ = 0;
}

// A byte of block data (FAST_BLOCK or FAST_FRAME), with the faults that hit it.
uint8_t FastTap::dataByte(uint8_t byte, bool *lost)
{
    uint8_t passed = byte;
    // The first data byte; in an LZ4 block its last byte before the CRC, a literal (a block
    // ends with literals), so it decodes to as many bytes as before and only the CRC-16 of
    // the decoded bytes can catch it.
    const bool lz4 = state_ == State::FrameData
                     && (passedHeader_[0] == FAST_FRAME_LZ4 || passedHeader_[0] == FAST_FRAME_LZ4_NAMED);
    if ((lz4 ? dataRemaining_ == 3 : dataSeen_ == 0) && block_ == faults_.fastCrcBlock)
        passed ^= 0x01;  // the loader's CRC-16 check must catch it
    ++dataSeen_;
    --dataRemaining_;
    const bool halfway = dataSeen_ == (dataSeen_ + dataRemaining_) / 2;
    if (halfway && block_ == faults_.fastSilentBlock && faults_.fastSilentInData)
        faults_.silenceNow();
    *lost = halfway && block_ == faults_.fastLoseBlock;
    if (*lost)
        report_.event("fast block " + std::to_string(block_) + ": a data byte lost on the way in");
    return passed;
}

int FastTap::hostByte(uint8_t byte)
{
    switch (state_) {
    case State::Command:
        if (byte != FAST_SYNC)
            named_ = false;
        if (byte == FAST_BLOCK) {
            startBlock();
            state_ = State::Header;
        } else if (byte == FAST_FRAME || byte == FAST_FRAME_LZ4) {
            startBlock();
            named_ = false;
            passedHeader_[0] = byte;
            frameHeaderBytes_ = byte == FAST_FRAME_LZ4 ? 10 : 8;
            state_ = State::FrameHeader;
        } else if (byte == FAST_FRAME_NAMED || byte == FAST_FRAME_LZ4_NAMED) {
            // The next block may come before the last one's answer: each named frame is a new
            // block, but the one after a range refusal, which is that block again.
            if (rangeRetry_) {
                block_ = rangeRetry_;
                rangeRetry_ = 0;
            } else {
                namedTop_ = std::max(block_, namedTop_) + 1;
                block_ = namedTop_;
            }
            blockDone_ = false;
            headerCount_ = 0;
            forceRange_ = block_ == faults_.fastRangeBlock && namedRangeForced_ < faults_.fastRangeTimes;
            if (forceRange_)
                ++namedRangeForced_;
            named_ = true;
            passedHeader_[0] = byte;
            frameHeaderBytes_ = byte == FAST_FRAME_LZ4_NAMED ? 11 : 9;
            state_ = State::FrameHeader;
        } else if (byte == FAST_SYNC) {
            // finding the block boundary again: not logged
        } else if (byte == FAST_INFO) {
            report_.command("fast info");
        } else if (byte == FAST_MARK) {
            report_.command("fast mark");
        } else if (byte == FAST_BANK_A) {
            report_.command("fast bank A");
        } else if (byte == FAST_BANK_B) {
            report_.command("fast bank B");
        } else if (byte == FAST_SPEED) {
            headerCount_ = 0;
            state_ = State::Speed;
        } else if (byte == FAST_CRC) {
            headerCount_ = 0;
            state_ = State::Crc;
        } else if (byte == FAST_READ) {
            headerCount_ = 0;
            state_ = State::ReadHeader;
        } else if (byte == FAST_END) {
            report_.command("fast end");
            endSeen_ = true;
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "fast unknown 0x%02X", byte);
            report_.command(text);
        }
        return byte;
    case State::Header: {
        header_[headerCount_++] = byte;
        if (headerCount_ == 3 && block_ == faults_.fastSilentBlock && !faults_.fastSilentInData)
            faults_.silenceNow();
        uint8_t passed = byte;
        // An offset of 0xFFFFFFxx lies beyond every flash: the loader must refuse it.
        if (forceRange_ && headerCount_ <= 4)
            passed = 0xFF;
        if (headerCount_ == 6) {
            const uint32_t offset = header_[0] | (header_[1] << 8) | (header_[2] << 16)
                                    | (static_cast<uint32_t>(header_[3]) << 24);
            dataRemaining_ = header_[4] | (header_[5] << 8);
            report_.command(fastBlockText(offset, dataRemaining_)
                            + (forceRange_ ? " (forced out of range)" : ""));
            state_ = State::HeaderAnswer;
        }
        return passed;
    }
    case State::Data: {
        bool lost = false;
        const uint8_t passed = dataByte(byte, &lost);
        if (dataRemaining_ == 0)
            state_ = State::DataAnswer;
        return lost ? -1 : passed;
    }
    case State::FrameHeader: {
        header_[headerCount_++] = byte;
        if (headerCount_ == 3 && block_ == faults_.fastSilentBlock && !faults_.fastSilentInData)
            faults_.silenceNow();
        uint8_t passed = byte;
        // An offset of 0xFFFFFFxx lies beyond every flash; the header's CRC is made to match,
        // so the loader refuses the range, not the header.
        if (forceRange_ && headerCount_ <= 4)
            passed = 0xFF;
        passedHeader_[headerCount_] = passed;
        const int crcAt = frameHeaderBytes_ - 1;  // the header's CRC-16 follows its fields
        if (forceRange_ && headerCount_ >= crcAt) {
            const uint16_t crc = crc16Modbus(passedHeader_, size_t(crcAt));
            passed = headerCount_ == crcAt ? uint8_t(crc) : uint8_t(crc >> 8);
        }
        if (headerCount_ == frameHeaderBytes_) {
            const uint32_t offset = header_[0] | (header_[1] << 8) | (header_[2] << 16)
                                    | (static_cast<uint32_t>(header_[3]) << 24);
            dataRemaining_ = header_[4] | (header_[5] << 8);
            dataSeen_ = 0;
            if (!named_)
                iapUsed_ = false;
            const bool lz4 = isLz4Frame();
            lz4Decoded_ = lz4 ? header_[6] | (header_[7] << 8) : 0;
            lz4Sent_.clear();
            report_.command(fastBlockText(offset, dataRemaining_) + " framed"
                            + (lz4 ? " lz4 decoded=" + std::to_string(lz4Decoded_) : std::string())
                            + (forceRange_ ? " (forced out of range)" : ""));
            if (dataRemaining_ == 0)
                frameSentWhole();
            state_ = dataRemaining_ > 0 ? State::FrameData : State::Command;
        }
        return passed;
    }
    case State::FrameData: {
        bool lost = false;
        const uint8_t passed = dataByte(byte, &lost);
        if (isLz4Frame())
            lz4Sent_.push_back(byte);
        if (dataRemaining_ == 0) {
            if (isLz4Frame())
                checkLz4Block();
            frameSentWhole();
            state_ = State::Command;
        }
        return lost ? -1 : passed;
    }
    case State::Speed:
        header_[headerCount_++] = byte;
        if (headerCount_ == 4) {
            const uint32_t baud = header_[0] | (header_[1] << 8) | (header_[2] << 16)
                                  | (static_cast<uint32_t>(header_[3]) << 24);
            report_.command("fast speed " + std::to_string(baud));
            state_ = State::SpeedAnswer;
        }
        return byte;
    case State::Crc:
        header_[headerCount_++] = byte;
        if (headerCount_ == 8) {
            auto word = [this](int at) {
                return header_[at] | (header_[at + 1] << 8) | (header_[at + 2] << 16)
                       | (static_cast<uint32_t>(header_[at + 3]) << 24);
            };
            report_.command("fast crc offset=" + std::to_string(word(0))
                            + " length=" + std::to_string(word(4)));
            headerCount_ = 0;
            state_ = State::CrcAnswer;
        }
        return byte;
    case State::ReadHeader:
        // Offset (4), data + 2 (2), the header's CRC-16 (2).
        header_[headerCount_++] = byte;
        if (headerCount_ == 8) {
            const uint32_t offset = header_[0] | (header_[1] << 8) | (header_[2] << 16)
                                    | (static_cast<uint32_t>(header_[3]) << 24);
            const uint32_t length = header_[4] | (header_[5] << 8);
            report_.command("fast read offset=" + std::to_string(offset)
                            + " length=" + std::to_string(length >= 2 ? length - 2 : 0));
            // The answer follows while the host may already send the next request.
            pendingReads_.push_back(length >= 2 ? length : 0);  // the data and CRC after FAST_ACK
            headerCount_ = 0;
            state_ = State::Command;
        }
        return byte;
    case State::SpeedConfirm:
        report_.command(byte == FAST_SPEED ? "fast speed confirm" : "fast speed confirm garbled");
        state_ = State::SpeedConfirmAnswer;
        return byte;
    case State::HeaderAnswer:
    case State::DataAnswer:
    case State::SpeedAnswer:
    case State::SpeedConfirmAnswer:
    case State::CrcAnswer:
        report_.error("host sent a byte before the loader answered");
        return byte;
    }
    return byte;
}

bool FastTap::isLz4Frame() const
{
    return passedHeader_[0] == FAST_FRAME_LZ4 || passedHeader_[0] == FAST_FRAME_LZ4_NAMED;
}

void FastTap::frameSentWhole()
{
    if (named_)
        namedDue_.push_back(block_);
    else
        frameAnswerDue_ = true;
}

// An answer to a named frame: its first byte says what became of the oldest block sent whole
// (FAST_REFUSED alone: a header the loader could not trust, of the block being received).
bool FastTap::namedAnswerByte(uint8_t byte)
{
    char text[64];
    if (namedAnswerSeen_ == 0 && (byte == FAST_SYNCED || byte == FAST_REFUSED)) {
        if (byte == FAST_REFUSED) {
            // The oldest block not answered yet (or the one coming in); the loader drops
            // everything after it until the sync run, the blocks behind it too.
            std::snprintf(text, sizeof text, "fast block %d answered 0x%02X", namedDue_.empty() ? block_ : namedDue_.front(),
                          byte);
            report_.event(text);
            namedDue_.clear();
        }
        return true;
    }
    if (namedAnswerSeen_++ > 0) {
        if (namedAnswerSeen_ == 3)
            namedAnswerSeen_ = 0;
        return true;
    }
    // An answer before the block came whole: bytes were lost on the way in; the host's sync run
    // completes it.
    const int block = namedDue_.empty() ? block_ : namedDue_.front();
    if (!namedDue_.empty())
        namedDue_.pop_front();
    std::snprintf(text, sizeof text, "fast block %d answered 0x%02X", block, byte);
    report_.event(text);
    if (byte == FAST_OUT_OF_RANGE)
        rangeRetry_ = block;
    if (block == faults_.fastAnswerLostBlock && byte == FAST_ACK) {
        faults_.fastAnswerLostBlock = 0;
        report_.event("fast block " + std::to_string(block) + ": its answer lost on the way out");
        return false;
    }
    return true;
}

bool FastTap::chipByte(uint8_t byte)
{
    char text[64];
    if (!namedDue_.empty() || namedAnswerSeen_ > 0 || (named_ && state_ != State::Command))
        return namedAnswerByte(byte);
    // A FAST_READ's answer: FAST_ACK, then the data and CRC; any other first byte is the whole
    // answer. The host may have sent its next request meanwhile.
    if (!pendingReads_.empty() && (state_ == State::Command || state_ == State::ReadHeader)) {
        if (readAnswerSeen_++ == 0 && byte != FAST_ACK) {
            pendingReads_.pop_front();
            readAnswerSeen_ = 0;
        } else if (readAnswerSeen_ == pendingReads_.front() + 1) {
            pendingReads_.pop_front();
            readAnswerSeen_ = 0;
        }
        return true;
    }
    if (frameAnswerDue_ || state_ == State::FrameHeader || state_ == State::FrameData) {
        if (byte == FAST_SYNCED && state_ == State::Command)
            return true;  // the host finding the block boundary
        // A frame answered before all its bytes came: its header was refused, or bytes were
        // lost; what the host sends next is its attempt to find the boundary again.
        std::snprintf(text, sizeof text, "fast block %d answered 0x%02X", block_, byte);
        report_.event(text);
        // A block refused for its range goes again as the same block, as after FAST_BLOCK.
        blockDone_ = byte != FAST_OUT_OF_RANGE;
        frameAnswerDue_ = false;
        state_ = State::Command;
        if (block_ == faults_.fastAnswerLostBlock && byte == FAST_ACK) {
            faults_.fastAnswerLostBlock = 0;
            report_.event("fast block " + std::to_string(block_) + ": its answer lost on the way out");
            return false;
        }
        return true;
    }
    if (state_ == State::HeaderAnswer) {
        if (byte == FAST_ACK && dataRemaining_ > 0) {
            dataSeen_ = 0;
            iapUsed_ = false;
            state_ = State::Data;
        } else {
            std::snprintf(text, sizeof text, "fast block %d header answered 0x%02X", block_, byte);
            report_.event(text);
            state_ = State::Command;
        }
    } else if (state_ == State::SpeedAnswer) {
        state_ = byte == FAST_ACK ? State::SpeedConfirm : State::Command;
    } else if (state_ == State::SpeedConfirmAnswer) {
        state_ = State::Command;
    } else if (state_ == State::CrcAnswer) {
        // The CRC's four bytes, then FAST_ACK; a refusal is the one byte FAST_OUT_OF_RANGE.
        ++headerCount_;
        if (headerCount_ == 5 || (headerCount_ == 1 && byte == FAST_OUT_OF_RANGE))
            state_ = State::Command;
    } else if (state_ == State::DataAnswer) {
        std::snprintf(text, sizeof text, "fast block %d answered 0x%02X", block_, byte);
        report_.event(text);
        blockDone_ = true;
        state_ = State::Command;
    }
    return true;
}

// The host's block as it left the host (before any fault): it must decode to the length its
// header states, and the CRC-16 after it must be that of the decoded bytes.
void FastTap::checkLz4Block()
{
    const std::string name = "fast block " + std::to_string(block_);
    if (lz4Sent_.size() < 3) {
        report_.error(name + ": an LZ4 block without data");
        return;
    }
    std::vector<char> decoded(lz4Decoded_ + 1);
    const int blockBytes = int(lz4Sent_.size()) - 2;
    const int size = LZ4_decompress_safe(reinterpret_cast<const char *>(lz4Sent_.data()), decoded.data(),
                                         blockBytes, int(decoded.size()));
    const uint16_t crc = uint16_t(lz4Sent_[size_t(blockBytes)] | (lz4Sent_[size_t(blockBytes) + 1] << 8));
    if (size != int(lz4Decoded_))
        report_.error(name + ": the LZ4 block decodes to " + std::to_string(size) + " bytes, its header says "
                      + std::to_string(lz4Decoded_));
    else if (crc16Modbus(reinterpret_cast<const uint8_t *>(decoded.data()), size_t(size)) != crc)
        report_.error(name + ": the CRC-16 after the LZ4 block is not that of its decoded bytes");
}

uint32_t FastTap::iapFault()
{
    // A named block is written once it has come whole, the oldest first.
    if (!namedDue_.empty()) {
        const int block = namedDue_.front();
        if (block == faults_.fastIapBlock && iapFaultedBlock_ != block) {
            iapFaultedBlock_ = block;
            return faults_.fastIapStatus;
        }
        return 0;
    }
    const bool inBlock = state_ == State::Data || state_ == State::DataAnswer || frameAnswerDue_;
    if (inBlock && block_ == faults_.fastIapBlock && !iapUsed_) {
        iapUsed_ = true;
        return faults_.fastIapStatus;
    }
    return 0;
}

}  // namespace lpcsim
