// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/uu_encode.h"

namespace {

// The 6-bit value 0 goes out as the grave accent rather than a blank: a blank at the end of a
// line may be lost on the way, and the ROM masks each character with 0x3F either way.
char uuChar(unsigned value)
{
    return value == 0 ? '`' : char(value + 0x20);
}

}  // namespace

int uuEncodeLine(const unsigned char *bytes, int count, char *line)
{
    int n = 0;
    line[n++] = uuChar(unsigned(count));
    for (int i = 0; i < count; i += 3) {
        const unsigned group = unsigned(bytes[i]) << 16 | (i + 1 < count ? unsigned(bytes[i + 1]) << 8 : 0)
                               | (i + 2 < count ? unsigned(bytes[i + 2]) : 0);
        for (int shift = 18; shift >= 0; shift -= 6)
            line[n++] = uuChar((group >> shift) & 0x3F);
    }
    line[n++] = '\r';
    line[n++] = '\n';
    line[n] = 0;
    return n;
}
