// SPDX-License-Identifier: GPL-2.0-or-later
// UU encoding as NXP's ISP W and R commands use it: a length character (0x20 + count), then
// four characters per three bytes, each carrying six bits as 0x20 + value. The ROM accepts a
// space or a grave accent for the value 0 (it masks with 0x3F); this encoder sends the grave.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lpcsim {

constexpr int kUuBytesPerLine = 45;
constexpr int kUuLinesPerBlock = 20;

std::string uuEncodeLine(const uint8_t *bytes, int count);  // count 1..45, no line end
// Decodes one line without its line end. False when the line is malformed (bad characters, or
// a length that does not match the count character).
bool uuDecodeLine(const std::string &line, std::vector<uint8_t> *bytes);

}  // namespace lpcsim
