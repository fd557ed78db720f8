// SPDX-License-Identifier: GPL-2.0-or-later
// A small Intel HEX reader: a state machine fed one character at a time, with one fixed
// state record and no allocation. Every complete record goes to the owner's OnHexRecord.
#pragma once
#include <cstdint>

struct HexState {
    uint32_t address;    // upper 16 bits: extended linear address; lower 16: record offset
    uint16_t segment;    // extended segment address
    uint8_t flags;       // bits 0-2: record type; bits 3-6: reader state
    uint8_t lineLength;  // byte count of the record being read
    uint8_t length;      // data bytes received so far
    uint8_t data[256];   // data bytes, then the checksum byte at index lineLength
};

void HexBeginRead(HexState *state);
void HexReadChar(HexState *state, char c);
void HexReadBytes(HexState *state, const char *chars, int n);
void HexFinishRecord(HexState *state);

// Supplied by the owner of the reader. Returns true when the record is accepted; only an
// accepted type 02 or 04 record moves the extended address.
bool OnHexRecord(HexState *state, uint8_t recordType, uint8_t checksumError);
