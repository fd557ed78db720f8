// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/isp/uu_codec.h"

namespace lpcsim {

namespace {
char encodeSix(uint32_t v)
{
    v &= 0x3F;
    return static_cast<char>(v == 0 ? 0x60 : 0x20 + v);
}

bool decodeSix(char c, uint32_t *v)
{
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x60)
        return false;
    *v = (u - 0x20) & 0x3F;
    return true;
}
}  // namespace

std::string uuEncodeLine(const uint8_t *bytes, int count)
{
    std::string line(1, encodeSix(static_cast<uint32_t>(count)));
    for (int i = 0; i < count; i += 3) {
        uint32_t group = 0;
        for (int k = 0; k < 3; ++k)
            group = (group << 8) | (i + k < count ? bytes[i + k] : 0);
        line += encodeSix(group >> 18);
        line += encodeSix(group >> 12);
        line += encodeSix(group >> 6);
        line += encodeSix(group);
    }
    return line;
}

bool uuDecodeLine(const std::string &line, std::vector<uint8_t> *bytes)
{
    bytes->clear();
    uint32_t count = 0;
    if (line.empty() || !decodeSix(line[0], &count) || count == 0 || count > kUuBytesPerLine)
        return false;
    const size_t groups = (count + 2) / 3;
    if (line.size() != 1 + 4 * groups)
        return false;
    for (size_t g = 0; g < groups; ++g) {
        uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            uint32_t v = 0;
            if (!decodeSix(line[1 + 4 * g + k], &v))
                return false;
            group = (group << 6) | v;
        }
        for (int k = 0; k < 3 && bytes->size() < count; ++k)
            bytes->push_back(static_cast<uint8_t>(group >> (16 - 8 * k)));
    }
    return true;
}

}  // namespace lpcsim
