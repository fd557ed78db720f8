// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/hex_reader.h"

#include <cstring>

namespace {

// flags: bits 0-2 hold the record type, bits 3-6 the reader state.
constexpr uint8_t TYPE_MASK = 0x07;
constexpr int STATE_SHIFT = 3;
constexpr uint8_t STATE_MASK = 0x0F;

enum ReaderState : uint8_t {
    WAIT_COLON = 0,
    COUNT_HIGH = 1,
    COUNT_LOW = 2,
    ADDRESS_HIGH_HIGH = 3,
    ADDRESS_HIGH_LOW = 4,
    ADDRESS_LOW_HIGH = 5,
    ADDRESS_LOW_LOW = 6,
    TYPE_HIGH = 7,
    TYPE_LOW = 8,
    BYTE_HIGH = 9,
    BYTE_LOW = 10,
};

constexpr uint8_t RECORD_EXTENDED_SEGMENT = 0x02;
constexpr uint8_t RECORD_EXTENDED_LINEAR = 0x04;
constexpr uint8_t HIGHEST_RECORD_TYPE = 0x07;

uint8_t readerState(const HexState *state)
{
    return (state->flags >> STATE_SHIFT) & STATE_MASK;
}

uint8_t recordType(const HexState *state)
{
    return state->flags & TYPE_MASK;
}

void setFlags(HexState *state, uint8_t readerState, uint8_t type)
{
    state->flags = static_cast<uint8_t>((readerState << STATE_SHIFT) | (type & TYPE_MASK));
}

void setReaderState(HexState *state, uint8_t readerState)
{
    setFlags(state, readerState, recordType(state));
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Drops the record being read without a report, also at the next colon.
void dropRecord(HexState *state)
{
    state->length = 0;
    state->flags = 0;
}

// Both halves of a byte land in its final place, so the reader needs no scratch field.
void readHighDigit(HexState *state, uint8_t digit)
{
    const uint8_t high = static_cast<uint8_t>(digit << 4);
    switch (readerState(state)) {
    case COUNT_HIGH:
        state->lineLength = high;
        break;
    case ADDRESS_HIGH_HIGH:
        state->address = (state->address & 0xFFFF00FFu) | (uint32_t(high) << 8);
        break;
    case ADDRESS_LOW_HIGH:
        state->address = (state->address & 0xFFFFFF00u) | high;
        break;
    case TYPE_HIGH:
        // A non-zero high digit means a type above 7: the record is dropped now, and the low
        // digit that follows is skipped like any digit outside a record.
        if (high != 0) {
            dropRecord(state);
            return;
        }
        break;
    case BYTE_HIGH:
        state->data[state->length] = high;
        break;
    }
    setReaderState(state, readerState(state) + 1);
}

void readLowDigit(HexState *state, uint8_t digit)
{
    switch (readerState(state)) {
    case COUNT_LOW:
        state->lineLength |= digit;
        break;
    case ADDRESS_HIGH_LOW:
        state->address |= uint32_t(digit) << 8;
        break;
    case ADDRESS_LOW_LOW:
        state->address |= digit;
        break;
    case TYPE_LOW:
        if (digit > HIGHEST_RECORD_TYPE) {
            dropRecord(state);
            return;
        }
        setFlags(state, BYTE_HIGH, digit);
        return;
    case BYTE_LOW:
        state->data[state->length] |= digit;
        if (state->length < state->lineLength) {
            ++state->length;
            setReaderState(state, BYTE_HIGH);
        } else {
            HexFinishRecord(state);  // that was the checksum byte
        }
        return;
    }
    setReaderState(state, readerState(state) + 1);
}

}  // namespace

void HexBeginRead(HexState *state)
{
    state->address = 0;
    state->segment = 0;
    state->flags = 0;
    state->lineLength = 0;
    state->length = 0;
    // Cleared too, so that the checksum of a record cut short never depends on an earlier input.
    std::memset(state->data, 0, sizeof state->data);
}

void HexReadChar(HexState *state, char c)
{
    if (c == ':') {
        HexFinishRecord(state);
        setFlags(state, COUNT_HIGH, 0);
        return;
    }
    const int digit = hexDigitValue(c);
    if (digit < 0 || readerState(state) == WAIT_COLON)
        return;
    if (readerState(state) % 2 == 1)
        readHighDigit(state, static_cast<uint8_t>(digit));
    else
        readLowDigit(state, static_cast<uint8_t>(digit));
}

void HexReadBytes(HexState *state, const char *chars, int n)
{
    for (int i = 0; i < n; ++i)
        HexReadChar(state, chars[i]);
}

void HexFinishRecord(HexState *state)
{
    const uint8_t type = recordType(state);
    if (state->length == 0 && type == 0) {
        state->flags = 0;  // nothing pending, but a cut header must not leave the reader mid-record
        return;
    }

    uint8_t sum = static_cast<uint8_t>(state->length + (state->address & 0xFF) +
                                       ((state->address >> 8) & 0xFF) + type);
    for (int i = 0; i < state->length; ++i)
        sum = static_cast<uint8_t>(sum + state->data[i]);
    const uint8_t checksumError = static_cast<uint8_t>((0x100 - sum) ^ state->data[state->length]);

    if (OnHexRecord(state, type, checksumError)) {
        const uint16_t value = static_cast<uint16_t>((state->data[0] << 8) | state->data[1]);
        if (type == RECORD_EXTENDED_LINEAR)
            state->address = (uint32_t(value) << 16) | (state->address & 0xFFFF);
        else if (type == RECORD_EXTENDED_SEGMENT)
            state->segment = value;
    }
    state->length = 0;
    state->flags = 0;
}
