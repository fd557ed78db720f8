// SPDX-License-Identifier: GPL-2.0-or-later
// UU lines of the ISP data phase and the two download checksums, against published examples.
#include <cstring>
#include <vector>

#include "sim/fast/checksums.h"
#include "sim/isp/uu_codec.h"
#include "sim/tests/check.h"

using namespace lpcsim;

static void uuKnownLines()
{
    std::vector<uint8_t> abc;
    for (int i = 0; i < 45; ++i)
        abc.push_back(static_cast<uint8_t>("abc"[i % 3]));
    std::string expected = "M";
    for (int i = 0; i < 15; ++i)
        expected += "86)C";
    CHECK_EQ(uuEncodeLine(abc.data(), 45), expected);

    const std::vector<uint8_t> zeros(45, 0);
    CHECK_EQ(uuEncodeLine(zeros.data(), 45), "M" + std::string(60, '`'));

    // A short last line: the length character gives the true count, the group is zero-padded.
    const uint8_t two[] = {0x01, 0xFF};
    CHECK_EQ(uuEncodeLine(two, 2), "\"`?\\`");
}

static void uuDecoding()
{
    struct Case {
        std::string line;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"#86)C", true, {'a', 'b', 'c'}},
        {"#     ", false, {}},                     // one character too many
        {"#8 )C", true, {0x60, 0x02, 0x63}},       // space and grave both mean 0
        {"#8`)C", true, {0x60, 0x02, 0x63}},
        {"\"`?\\`", true, {0x01, 0xFF}},
        {"#86)", false, {}},                       // group cut short
        {"#86)c", false, {}},                      // lower-case letters are outside the alphabet
        {"`", false, {}},                          // count 0
        {"N" + std::string(64, '!'), false, {}},   // 46 bytes is more than a line carries
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> out;
        CHECK_EQ_AT(uuDecodeLine(c.line, &out), c.ok, c.line);
        if (c.ok)
            CHECK_EQ_AT(std::string(out.begin(), out.end()), std::string(c.bytes.begin(), c.bytes.end()), c.line);
    }
    // Every byte value survives a round trip.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    for (int start = 0; start < 256; start += 45) {
        const int n = std::min(45, 256 - start);
        std::vector<uint8_t> back;
        CHECK(uuDecodeLine(uuEncodeLine(all.data() + start, n), &back));
        CHECK(back == std::vector<uint8_t>(all.begin() + start, all.begin() + start + n));
    }
}

static void checksums()
{
    const auto *digits = reinterpret_cast<const uint8_t *>("123456789");
    CHECK_EQ(crc16Modbus(digits, 9), 0x4B37);
    CHECK_EQ(crc16Modbus(digits, 0), 0xFFFF);

    struct Case {
        const char *bytes;
        size_t words;
        uint32_t crc;
    };
    const Case cases[] = {
        {"abcd", 1, 0xA62F1C36},
        {"abcdefgh", 2, 0x18C4859C},
        {"\0\0\0\0", 1, 0xC704DD7B},
        {"", 0, 0xFFFFFFFF},
    };
    for (const auto &c : cases)
        CHECK_EQ_AT(crc32Stm32(reinterpret_cast<const uint8_t *>(c.bytes), c.words, 0xFFFFFFFF), c.crc, c.bytes);
    // Byte order inside a word matters.
    CHECK(crc32Stm32(reinterpret_cast<const uint8_t *>("dcba"), 1, 0xFFFFFFFF) != 0xA62F1C36);
}

int main()
{
    uuKnownLines();
    uuDecoding();
    checksums();
    return simtest::result("sim codecs");
}
