// SPDX-License-Identifier: GPL-2.0-or-later
// A range of flash addresses, as the erase stage reports what it left blank.
#pragma once
#include <cstdint>

struct FlashSpan {
    uint64_t start;
    uint64_t end;  // one past the last byte
};
