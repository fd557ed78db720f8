// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/newboot/fast_receiver.h"

#include <cstdio>
#include <cstring>

#include "sim/fast/checksums.h"
#include "sim/fast/fast_protocol.h"
#include "sim/model/return_codes.h"

namespace lpcsim {

FastReceiver::FastReceiver(ChipMemory &memory, ChipUart &uart, FaultPlan &faults, Report &report,
                           const uint8_t *testMark)
    : memory_(memory), uart_(uart), faults_(faults), report_(report), testMark_(testMark)
{
}

void FastReceiver::start()
{
    state_ = State::Command;
    bank_ = 0;
    highestWritten_ = 0;
    ended_ = false;
    buffer_.clear();
}

void FastReceiver::receive(uint8_t byte)
{
    if (ended_)
        return;
    switch (state_) {
    case State::Command:
        switch (byte) {
        case FAST_MARK:
            report_.command("fast mark");
            uart_.send(std::string(reinterpret_cast<const char *>(testMark_), 4)
                       + static_cast<char>(FAST_ACK));
            break;
        case FAST_BANK_A:
        case FAST_BANK_B:
            bank_ = byte == FAST_BANK_A ? 0 : 1;
            report_.command(bank_ == 0 ? "fast bank A" : "fast bank B");
            uart_.send(std::string(1, static_cast<char>(FAST_ACK)));
            break;
        case FAST_BLOCK:
            buffer_.clear();
            state_ = State::Header;
            break;
        case FAST_END:
            report_.command("fast end");
            // Two acknowledgements, each its own answer (a datagram each on the network front).
            uart_.send(std::string(1, static_cast<char>(FAST_ACK)));
            uart_.endAnswer();
            uart_.send(std::string(1, static_cast<char>(FAST_ACK)));
            ended_ = true;
            break;
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "fast unknown 0x%02X", byte);
            report_.command(text);
            uart_.send(std::string(1, static_cast<char>(FAST_REFUSED)));
            break;
        }
        }
        uart_.endAnswer();
        return;
    case State::Header:
        buffer_.push_back(byte);
        // The header's block is the next one unless the last header of this block was refused.
        if (buffer_.size() == 3 && !faults_.fastSilentInData
            && faults_.fastSilentBlock == (blockDone_ ? block_ + 1 : block_)) {
            faults_.silenceNow();
            return;
        }
        if (buffer_.size() == 6)
            header();
        return;
    case State::Data:
        buffer_.push_back(byte);
        if (buffer_.size() == length_ / 2 && faults_.fastSilentInData && faults_.fastSilentBlock == block_) {
            faults_.silenceNow();
            return;
        }
        if (buffer_.size() == length_)
            block();
        return;
    }
}

void FastReceiver::header()
{
    offset_ = buffer_[0] | (buffer_[1] << 8) | (buffer_[2] << 16) | (static_cast<uint32_t>(buffer_[3]) << 24);
    length_ = buffer_[4] | (buffer_[5] << 8);
    if (blockDone_) {
        ++block_;
        blockDone_ = false;
        rangeForced_ = 0;
    }
    const bool forced = block_ == faults_.fastRangeBlock && rangeForced_ < faults_.fastRangeTimes;
    report_.command(fastBlockText(offset_, length_) + (forced ? " (forced out of range)" : ""));
    const FlashBank *bank = memory_.bank(bank_);
    const uint64_t end = static_cast<uint64_t>(offset_) + (length_ >= 2 ? length_ - 2 : 0);
    const bool inside = bank && length_ >= 2 && length_ <= kFastMaxData + 2 && end <= bank->size();
    buffer_.clear();
    if (forced || !inside) {
        if (forced)
            ++rangeForced_;
        uart_.send(std::string(1, static_cast<char>(FAST_OUT_OF_RANGE)));
        state_ = State::Command;
    } else {
        uart_.send(std::string(1, static_cast<char>(FAST_ACK)));
        state_ = length_ > 0 ? State::Data : State::Command;
    }
    uart_.endAnswer();
}

void FastReceiver::block()
{
    const uint32_t dataLength = length_ - 2;
    const uint16_t crc = crc16Modbus(buffer_.data(), dataLength);
    const uint16_t sent = buffer_[dataLength] | (buffer_[dataLength + 1] << 8);
    uint8_t answer = FAST_ACK;
    if (crc != sent || block_ == faults_.fastCrcBlock) {
        answer = FAST_CRC_ERROR;
    } else if (block_ == faults_.fastIapBlock) {
        answer = static_cast<uint8_t>(FAST_IAP_FAILED + faults_.fastIapStatus);
    } else if (dataLength > 0) {
        FlashBank *bank = memory_.bank(bank_);
        bank->program(offset_, buffer_.data(), dataLength);
        if (std::memcmp(bank->data() + offset_, buffer_.data(), dataLength) != 0)
            answer = static_cast<uint8_t>(FAST_IAP_FAILED + COMPARE_ERROR);
        if (offset_ + dataLength > highestWritten_)
            highestWritten_ = offset_ + dataLength;
    }
    char text[64];
    std::snprintf(text, sizeof text, "fast block %d answered 0x%02X", block_, answer);
    report_.event(text);
    uart_.send(std::string(1, static_cast<char>(answer)));
    uart_.endAnswer();
    blockDone_ = true;
    buffer_.clear();
    state_ = State::Command;
}

}  // namespace lpcsim
