// SPDX-License-Identifier: GPL-2.0-or-later
// UU encoding of the NXP ISP write command's data lines.
#pragma once

constexpr int UU_LINE_BYTES = 45;                     // raw bytes on a full line
constexpr int UU_LINE_CHARS = 1 + UU_LINE_BYTES / 3 * 4 + 2;  // "M", 60 characters, CR LF

// Encodes count (1 to 45) bytes as one line: the length character, four characters per group
// of three bytes (a short last group is filled with zero bits), then "\r\n" and a terminating
// zero. line must hold UU_LINE_CHARS + 1 characters. Returns the line's length.
int uuEncodeLine(const unsigned char *bytes, int count, char *line);
