// SPDX-License-Identifier: GPL-2.0-or-later
// The ROM bootloader's ISP dialogue, spoken directly: handshake, echo, return codes and address
// checks of every command, the flash rules (prepare, erase, copy, write only clears bits) and the
// UU data phases of W and R.
#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "sim/isp/uu_codec.h"
#include "sim/model/line_speed.h"
#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"

using namespace lpcsim;
using simtest::Harness;

namespace {

struct Step {
    const char *sent;      // a command line without its line end
    const char *answer;    // what follows the echo
};

void runScript(Harness &h, const std::vector<Step> &steps, const char *name)
{
    for (const auto &s : steps)
        CHECK_EQ_AT(h.command(s.sent), std::string(s.answer), std::string(name) + ": " + s.sent);
}

std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

void handshake()
{
    {
        Harness h({"--chip", "lpc2148"});
        CHECK_EQ(h.send(std::string("\x00\x55?", 3)), "Synchronized\r\n");  // bytes before "?" are not answered
        CHECK_EQ(h.send("Synchronized\n"), "Synchronized\nOK\r\n");  // LF alone ends a line; echo as sent
        CHECK_EQ(h.send("12000\r\n"), "12000\r\nOK\r\n");
        CHECK_EQ(h.send("\r\n\r\nJ\r\n"), "\r\n\r\nJ\r\n0\r\n67305253\r\n");  // empty lines: echoed, not answered
    }
    {
        // Extra CR and LF are ignored in the handshake too: echoed, neither answered nor taken
        // for the crystal line.
        Harness h({"--chip", "lpc812"});
        CHECK_EQ(h.send("?"), "Synchronized\r\n");
        CHECK_EQ(h.send("\r\nSynchronized\r\n\r\n"), "\r\nSynchronized\r\nOK\r\n\r\n");
        CHECK_EQ(h.send("\n12000\r\n"), "\n12000\r\nOK\r\n");
        CHECK_EQ(h.command("J"), "0\r\n33058\r\n");
        CHECK_EQ(h.report.errors().size(), 0u);
    }
    {
        Harness h({"--chip", "lpc2148"});
        CHECK_EQ(h.send("?"), "Synchronized\r\n");
        CHECK_EQ(h.send("?"), "Synchronized\r\n");  // a repeated probe is measured again
        CHECK_EQ(h.send("Synchronised\r\n"), "Synchronised\r\n");  // not the handshake text: back to autobaud
        CHECK_EQ(h.send("12000\r\n"), "");
        CHECK(h.synchronise());
    }
    {
        Harness h({"--chip", "lpc2148"});
        CHECK_EQ(h.send("?"), "Synchronized\r\n");
        CHECK_EQ(h.send("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
        CHECK_EQ(h.send("12 MHz\r\n"), "12 MHz\r\n");  // not a frequency: no OK
        CHECK_EQ(h.report.errors().size(), 1u);
        CHECK_EQ(h.send("14746\r\n"), "14746\r\nOK\r\n");
    }
    {
        // The chip takes the host's speed at "?" and garbles bytes sent at another speed.
        Harness h({"--chip", "lpc2148"});
        h.hostBaud = 38400;
        CHECK(h.synchronise());
        CHECK_EQ(h.chip->uart().baud(), 38400.0);
        h.hostBaud = 115200;
        // Garbled bytes never form a line; the chip echoes what it heard.
        CHECK_EQ(h.send("J\r\n"), std::string({char(lpcsim::garble('J')), char(lpcsim::garble('\r')), char(lpcsim::garble('\n'))}));
        h.hostBaud = 38400 * 1.02;  // within a UART's tolerance
        const std::string garbage = h.command("");  // ends the garbled line: invalid command
        CHECK_EQ(garbage, "1\r\n");
        CHECK_EQ(h.command("J"), "0\r\n67305253\r\n");
    }
}

void echoAndIdentification()
{
    Harness h({"--chip", "lpc2148"});
    CHECK(h.synchronise());
    CHECK_EQ(h.send("K\r\n"), "K\r\n0\r\n12\r\n2\r\n");  // minor first, then major
    CHECK_EQ(h.send("A 0\r\n"), "A 0\r\n0\r\n");         // the A line itself is still echoed
    CHECK_EQ(h.send("J\r\n"), "0\r\n67305253\r\n");
    CHECK_EQ(h.send("A 2\r\n"), "12\r\n");
    CHECK_EQ(h.send("A 1\r\n"), "0\r\n");
    CHECK_EQ(h.send("J\r\n"), "J\r\n0\r\n67305253\r\n");

    Harness m({"--chip", "lpc4357"});
    CHECK(m.synchronise());
    CHECK_EQ(m.command("J"), "0\r\n2684471344\r\n0\r\n");  // part ID, then flash configuration
    CHECK_EQ(m.command("K"), "0\r\n2\r\n11\r\n");
    const std::string serial = m.command("N");
    CHECK_EQ(serial.substr(0, 3), "0\r\n");
    int lines = 0;
    for (char c : serial)
        lines += c == '\n';
    CHECK_EQ(lines, 5);

    // The siblings with less flash answer their configuration and have only its sectors.
    struct FlashConfig {
        const char *word;
        const char *answer;
        const char *lastSectorA;  // the last sector of bank A, then one past it
        const char *beyondA;
        bool bankB;
    };
    const FlashConfig configs[] = {
        {"44", "0\r\n2684471344\r\n68\r\n", "P 10 10 0", "P 11 11 0", true},
        {"22", "0\r\n2684471344\r\n34\r\n", "P 12 12 0", "P 13 13 0", true},
        {"80", "0\r\n2684471344\r\n128\r\n", "P 14 14 0", "P 15 15 0", false},
    };
    for (const FlashConfig &c : configs) {
        Harness f({"--chip", "lpc4357", "--flash-config", c.word});
        CHECK(f.synchronise());
        CHECK_EQ_AT(f.command("J"), c.answer, c.word);
        CHECK_EQ_AT(f.command("U 23130"), "0\r\n", c.word);
        CHECK_EQ_AT(f.command(c.lastSectorA), "0\r\n", c.word);
        CHECK_EQ_AT(f.command(c.beyondA), "7\r\n", c.word);
        CHECK_EQ_AT(f.command("P 0 0 1"), c.bankB ? "0\r\n" : "12\r\n", c.word);  // no bank B: PARAM_ERROR
    }

    Harness v({"--chip", "lpc2378", "--boot-version", "9.7", "--part-id", "0703FF25"});
    CHECK(v.synchronise());
    CHECK_EQ(v.command("K"), "0\r\n7\r\n9\r\n");
    CHECK_EQ(v.command("J"), "0\r\n117702437\r\n");
}

void returnCodesLpc2148()
{
    Harness h({"--chip", "lpc2148", "--flash", "blank"});
    CHECK(h.synchronise());
    runScript(h, {
        // Locked until U 23130.
        {"P 0 0", "15\r\n"},
        {"E 0 0", "15\r\n"},
        {"C 0 1073742592 256", "15\r\n"},
        {"G 1073742592 A", "15\r\n"},
        {"U 1234", "16\r\n"},
        {"U", "12\r\n"},
        {"U 23130 1", "12\r\n"},
        {"X", "1\r\n"},
        {"Hello", "1\r\n"},
        {"J 5", "12\r\n"},
        {"U 23130", "0\r\n"},
        // Sectors: 0..26, no bank argument on this part.
        {"P 0 27", "7\r\n"},
        {"P 3 2", "7\r\n"},
        {"P 0 26 0", "12\r\n"},
        {"P 0 x", "12\r\n"},
        {"E 1 1", "9\r\n"},
        {"P 0 26", "0\r\n"},
        {"E 0 26", "0\r\n"},
        {"E 1 1", "9\r\n"},  // a successful erase consumes every prepare
        // W: word-aligned RAM, count a multiple of 4.
        {"W 1073742593 4", "13\r\n"},
        {"W 1073742592 6", "6\r\n"},
        {"W 0 4", "14\r\n"},
        {"W 1073774592 4", "14\r\n"},  // 0x40008000: just past the 32 KiB
        // C: 256-byte boundary, word-aligned RAM source, allowed sizes, prepared sectors.
        {"C 256 1073742592 256", "9\r\n"},
        {"C 100 1073742592 256", "3\r\n"},
        {"C 0 1073742593 256", "2\r\n"},
        {"C 0 1073742592 300", "6\r\n"},
        {"C 0 1073742592 8192", "6\r\n"},
        {"C 512000 1073742592 256", "5\r\n"},  // the boot block is not user flash
        {"C 0 536870912 256", "4\r\n"},
        // G: mode letter, alignment, mapped address.
        {"G 1073742594 A", "13\r\n"},
        {"G 1073742592 X", "12\r\n"},
        {"G 1073742592", "12\r\n"},
        {"G 4026531840 A", "14\r\n"},
        // R and M: alignment, counts, mapping.
        {"R 1 4", "13\r\n"},
        {"R 0 3", "6\r\n"},
        {"R 4026531840 4", "14\r\n"},
        {"M 0 1073741826 4", "13\r\n"},
        {"M 0 1073741824 3", "6\r\n"},
        {"M 1073741824 1073742336 64", "0\r\n"},
        // The ARM7 ROM shows its own vectors at 0..63: sector 0 never reads blank in ISP.
        {"I 0 0", "8\r\n0\r\n3852464152\r\n"},
        {"I 1 26", "0\r\n"},
        {"I 26 27", "7\r\n"},
        // Not on this family / bad parameters.
        {"N", "1\r\n"},
        {"S 0", "1\r\n"},
        {"B 1200 1", "17\r\n"},
        {"B 9600 3", "18\r\n"},
    }, "lpc2148");
}

void returnCodesOtherModels()
{
    Harness m({"--chip", "lpc4357", "--flash", "blank"});
    CHECK(m.synchronise());
    runScript(m, {
        {"U 23130", "0\r\n"},
        {"P 0 14", "12\r\n"},
        {"P 0 15 1", "7\r\n"},
        {"P 0 14 2", "12\r\n"},
        {"P 0 14 1", "0\r\n"},
        {"E 0 14 1", "0\r\n"},
        {"E 0 14 0", "9\r\n"},
        {"P 0 0 0", "0\r\n"},
        {"C 436207616 268436224 256", "6\r\n"},   // 256 bytes are not a copy size here
        {"C 436207872 268436224 512", "3\r\n"},   // 0x1A000100: not on a 512-byte boundary
        {"C 436207616 268436224 512", "0\r\n"},
        {"C 452984832 268436224 512", "9\r\n"},   // bank B was not prepared
        {"I 0 0 0", "8\r\n0\r\n0\r\n"},            // RAM was zero, so flash now holds zeros
        {"I 1 14 0", "0\r\n"},
        {"S 1", "0\r\n"},
        {"G 268436656 A", "12\r\n"},               // Cortex-M: Thumb only
        {"G 268436657 T", "13\r\n"},
    }, "lpc4357");

    Harness e({"--chip", "lpc2220"});
    CHECK(e.synchronise());
    runScript(e, {
        {"U 23130", "0\r\n"},
        {"P 0 0", "1\r\n"},
        {"E 0 0", "1\r\n"},
        {"C 0 1073742592 256", "1\r\n"},
        {"I 0 0", "1\r\n"},
        {"J", "0\r\n50462514\r\n"},
        {"W 1073807356 4", "0\r\n"},   // top word of 64 KiB
    }, "lpc2220");
    CHECK(e.chip->memory().externalFlash().size == 512 * 1024);

    Harness s({"--chip", "lpc2103"});
    CHECK(s.synchronise());
    runScript(s, {
        {"M 1073749996 1073741824 4", "0\r\n"},   // 0x40001FEC: inside 8 KiB
        {"M 1073750016 1073741824 4", "14\r\n"},  // 0x40002000: past it
        {"U 23130", "0\r\n"},
        {"P 0 8", "7\r\n"},
        {"P 0 7", "0\r\n"},
    }, "lpc2103");

    Harness c({"--chip", "lpc1768"});
    CHECK(c.synchronise());
    runScript(c, {
        {"J", "0\r\n637615927\r\n"},
        {"U 23130", "0\r\n"},
        {"P 0 29", "0\r\n"},
        {"P 0 30", "7\r\n"},
        {"G 268436224 A", "12\r\n"},
    }, "lpc1768");
}

void writePhaseAndFlash()
{
    Harness h({"--chip", "lpc2148"});
    CHECK(h.synchronise());
    const uint32_t ram = 0x40000400;
    const auto data = pattern(1000, 3);  // 20 lines + 3 lines: two blocks
    CHECK_EQ(h.command("W " + std::to_string(ram) + " 1000"), "0\r\n");
    const auto answers = simtest::writeData(h, data);
    CHECK(answers == std::vector<std::string>({"OK\r\n", "OK\r\n"}));
    std::vector<uint8_t> back(1000);
    CHECK(h.chip->memory().read(ram, 1000, back.data()));
    CHECK(back == data);

    // Echo of every data line and of the checksum, then OK or RESEND on the same answer.
    CHECK_EQ(h.command("W " + std::to_string(ram) + " 8"), "0\r\n");
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 200};
    const std::string line = uuEncodeLine(eight, 8);
    CHECK_EQ(h.send(line + "\r\n"), line + "\r\n");
    CHECK_EQ(h.send("27\r\n"), "27\r\nRESEND\r\n");  // the sum is 228
    CHECK(h.chip->memory().read(ram, 8, back.data()) && back[0] == data[0]);  // block dropped
    CHECK_EQ(h.send(line + "\r\n"), line + "\r\n");
    CHECK_EQ(h.send("228\r\n"), "228\r\nOK\r\n");
    CHECK(h.chip->memory().read(ram, 8, back.data()) && std::memcmp(back.data(), eight, 8) == 0);

    // A malformed line spoils its block even when the checksum is right.
    CHECK_EQ(h.command("W " + std::to_string(ram) + " 4"), "0\r\n");
    h.send("$!!!\r\n");  // one group missing
    CHECK_EQ(h.command("4"), "RESEND\r\n");
    CHECK(!h.report.errors().empty());
    h.send("$ 0 1 \r\n");
    CHECK(h.command("ESC") != "0\r\n");  // still in the data phase: read as a checksum
    h.send("\x1b");                     // ESC leaves the data phase
    CHECK_EQ(h.command("J"), "0\r\n67305253\r\n");

    // Copy to flash: the data land AND-ed onto what was there.
    const auto flashData = pattern(256, 9);
    CHECK_EQ(h.command("W " + std::to_string(ram) + " 256"), "0\r\n");
    CHECK(simtest::writeData(h, flashData) == std::vector<std::string>({"OK\r\n"}));
    FlashBank &bank = *h.chip->memory().banks()[0];
    std::vector<uint8_t> before(bank.data() + 4096, bank.data() + 4096 + 256);
    runScript(h, {
        {"U 23130", "0\r\n"},
        {"P 1 1", "0\r\n"},
        {("C 4096 " + std::to_string(ram) + " 256").c_str(), "0\r\n"},
    }, "copy onto old firmware");
    bool anded = true;
    for (int i = 0; i < 256; ++i)
        anded &= bank.data()[4096 + i] == (before[i] & flashData[i]);
    CHECK(anded);
    // The write only cleared bits, so the compare finds the difference.
    const std::string compare = h.command("M 4096 " + std::to_string(ram) + " 256");
    CHECK_EQ(compare.substr(0, 4), "10\r\n");

    // After an erase the same copy compares equal; a second copy onto the same lines is an
    // ECC-flash fault the report names.
    const size_t errorsBefore = h.report.errors().size();
    runScript(h, {
        {"P 1 1", "0\r\n"},
        {"E 1 1", "0\r\n"},
        {"P 1 1", "0\r\n"},
        {("C 4096 " + std::to_string(ram) + " 256").c_str(), "0\r\n"},
        {("M 4096 " + std::to_string(ram) + " 256").c_str(), "0\r\n"},
    }, "copy onto erased flash");
    CHECK_EQ(h.report.errors().size(), errorsBefore);
    runScript(h, {
        {"P 1 1", "0\r\n"},
        {("C 4096 " + std::to_string(ram) + " 256").c_str(), "0\r\n"},
    }, "second copy");
    CHECK_EQ(h.report.errors().size(), errorsBefore + 1);
}

void readPhase()
{
    // Whether the ROM echoes the host's OK/RESEND of R's data phase while echo is on is not
    // documented: both habits, and with echo off neither echoes.
    struct Case {
        const char *name;
        std::vector<std::string> args;
        bool echoOff;        // "A 0" before R
        bool answersEchoed;  // OK/RESEND come back before the next block
    };
    const Case cases[] = {
        {"answers not echoed", {"--chip", "lpc2148"}, false, false},
        {"answers echoed", {"--chip", "lpc2148", "--echo-data-phase"}, false, true},
        {"answers echoed, echo off", {"--chip", "lpc2148", "--echo-data-phase"}, true, false},
    };
    for (const Case &c : cases) {
        Harness h(c.args);
        CHECK(h.synchronise());
        if (c.echoOff)
            CHECK_EQ_AT(h.command("A 0"), "0\r\n", c.name);
        const uint32_t ram = 0x40001000;
        const auto data = pattern(960, 77);  // 21 full lines + 15 bytes: blocks of 20 and 2 lines
        h.chip->memory().writeRam(ram, data.data(), 960);
        const std::string request = "R " + std::to_string(ram) + " 960";
        std::string answer = h.send(request + "\r\n");
        const std::string echo = c.echoOff ? "" : request + "\r\n";
        CHECK_EQ_AT(answer.substr(0, echo.size()), echo, c.name);
        answer = answer.substr(std::min(echo.size(), answer.size()));
        auto decodeBlock = [&](const std::string &text, std::vector<uint8_t> *out, uint32_t *sum) {
            size_t pos = 0;
            int lines = 0;
            for (;;) {
                const size_t end = text.find("\r\n", pos);
                if (end == std::string::npos)
                    return -1;
                const std::string line = text.substr(pos, end - pos);
                pos = end + 2;
                std::vector<uint8_t> bytes;
                if (pos == text.size()) {  // the last line is the checksum
                    *sum = static_cast<uint32_t>(std::stoul(line));
                    return lines;
                }
                if (!uuDecodeLine(line, &bytes))
                    return -1;
                out->insert(out->end(), bytes.begin(), bytes.end());
                ++lines;
            }
        };
        // What the chip sends after the host's answer: its echo, if any, then the block.
        auto afterAnswer = [&](const std::string &sent) {
            const std::string text = h.send(sent);
            const std::string echo = c.answersEchoed ? sent : "";
            CHECK_EQ_AT(text.substr(0, echo.size()), echo, std::string(c.name) + ": " + sent);
            return text.substr(std::min(echo.size(), text.size()));
        };
        CHECK_EQ_AT(answer.substr(0, 3), "0\r\n", c.name);
        std::vector<uint8_t> got;
        uint32_t sum = 0;
        CHECK_EQ_AT(decodeBlock(answer.substr(3), &got, &sum), 20, c.name);
        uint32_t expected = 0;
        for (int i = 0; i < 900; ++i)
            expected += data[i];
        CHECK_EQ_AT(sum, expected, c.name);
        CHECK_EQ_AT(afterAnswer("RESEND\r\n"), answer.substr(3), c.name);
        std::vector<uint8_t> second;
        CHECK_EQ_AT(decodeBlock(afterAnswer("OK\r\n"), &second, &sum), 2, c.name);
        got.insert(got.end(), second.begin(), second.end());
        CHECK_EQ_AT(got == data, true, c.name);
        CHECK_EQ_AT(afterAnswer("OK\r\n"), "", c.name);
        if (c.echoOff)
            CHECK_EQ_AT(h.send("A 1\r\n"), "0\r\n", c.name);
        CHECK_EQ_AT(h.command("J"), "0\r\n67305253\r\n", c.name);
        CHECK_EQ_AT(h.report.errors().size(), 0u, c.name);
    }

    // The ARM7 ROM's R shows the boot block's vectors at address 0.
    Harness h({"--chip", "lpc2148"});
    CHECK(h.synchronise());
    const std::string vectors = h.command("R 0 4");
    std::vector<uint8_t> word;
    CHECK(uuDecodeLine(vectors.substr(3, vectors.find("\r\n", 3) - 3), &word));
    CHECK(word == std::vector<uint8_t>({0x18, 0xF0, 0x9F, 0xE5}));
}

// The LPC8xx "S": the common reflected CRC-32 of memory as R reads it, flash from address 0 on
// (no boot ROM window), held against zlib's crc32, with its argument checks.
void readCrc()
{
    Harness h({"--chip", "lpc812", "--flash", "blank"});
    CHECK(h.synchronise());
    auto zlibCrc = [](const std::vector<uint8_t> &bytes) {
        return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
    };
    // Erased flash: 1 KiB of 0xFF has the known answer 0xB83AFFF4.
    CHECK_EQ(h.command("S 0 1024"), "0\r\n3090874356\r\n");
    // The manual's example: four bytes at 0x10000500.
    const uint8_t four[4] = {'1', '2', '3', '4'};
    h.chip->memory().writeRam(0x10000500, four, 4);
    CHECK_EQ(h.command("S 268436736 4"), "0\r\n" + std::to_string(zlibCrc({'1', '2', '3', '4'})) + "\r\n");
    // Flash written through the ROM, read from address 0 (the vector table included).
    const auto image = pattern(1024, 31);
    h.chip->memory().writeRam(0x10000300, image.data(), 1024);
    CHECK_EQ(h.command("U 23130"), "0\r\n");
    CHECK_EQ(h.command("P 0 0"), "0\r\n");
    CHECK_EQ(h.command("C 0 268436224 1024"), "0\r\n");
    struct Range {
        uint32_t address, length;
    };
    for (const Range &r : {Range{0, 1024}, Range{0, 4}, Range{0x1FC, 8}, Range{64, 516}, Range{1020, 4}}) {
        const std::vector<uint8_t> bytes(image.begin() + r.address, image.begin() + r.address + r.length);
        const std::string request = "S " + std::to_string(r.address) + " " + std::to_string(r.length);
        CHECK_EQ_AT(h.command(request), "0\r\n" + std::to_string(zlibCrc(bytes)) + "\r\n", request);
    }
    runScript(h, {
        {"S 2 4", "13\r\n"},        // ADDR_ERROR
        {"S 0 6", "6\r\n"},         // COUNT_ERROR
        {"S 0", "12\r\n"},          // PARAM_ERROR
        {"S 1073741824 4", "14\r\n"},  // ADDR_NOT_MAPPED
    }, "lpc812 S");
}

// Cortex-M ROMs run ISP with the start of the boot ROM mapped at 0 (LPC17xx MEMMAP 0,
// LPC11xx/13xx SYSMEMREMAP 0): R and M see the ROM's vectors over the first 512 bytes, while
// C writes the flash itself.
void bootRomAtZero()
{
    struct Case {
        const char *model;
        uint32_t romStack;  // the ROM's first vector: the top of its RAM less 32 bytes
    };
    const Case cases[] = {{"lpc1768", 0x10007FE0}, {"lpc1343", 0x10001FE0}, {"lpc1114", 0x10001FE0}};
    for (const Case &c : cases) {
        Harness h({"--chip", c.model});
        CHECK(h.synchronise());
        const std::string ram = "268436224";  // 0x10000300
        const auto data = pattern(1024, 5);
        CHECK_EQ(h.command("W " + ram + " 1024"), "0\r\n");
        CHECK(simtest::writeData(h, data) == std::vector<std::string>({"OK\r\n", "OK\r\n"}));
        runScript(h, {
            {"U 23130", "0\r\n"},
            {"P 0 0", "0\r\n"},
            {"E 0 0", "0\r\n"},
            {"P 0 0", "0\r\n"},
            {("C 0 " + ram + " 1024").c_str(), "0\r\n"},
            {("M 0 " + ram + " 1024").c_str(), "10\r\n0\r\n"},
            {"M 512 268436736 512", "0\r\n"},
        }, c.model);
        CHECK(std::equal(data.begin(), data.end(), h.chip->memory().bank(0)->data()));
        const std::string vectors = h.command("R 0 8");
        std::vector<uint8_t> bytes;
        CHECK(uuDecodeLine(vectors.substr(3, vectors.find("\r\n", 3) - 3), &bytes));
        uint32_t words[2] = {};
        if (bytes.size() == 8)
            std::memcpy(words, bytes.data(), 8);
        CHECK_EQ_AT(words[0], c.romStack, c.model);
        CHECK_EQ_AT(words[1], 0x1FFF0201u, c.model);
    }
}

}  // namespace

// W over the RAM the ROM uses while ISP runs: the ROM does not check, the data land, and the
// report names what was overwritten.
void writeOverReservedRam()
{
    struct Case {
        std::string model;
        uint32_t address, length;
        std::string overwritten;  // empty: nothing of the ROM's
    };
    const std::vector<Case> cases = {
        {"lpc2148", 0x40000120, 16, "variables"},
        {"lpc2148", 0x40000200, 16, ""},
        {"lpc2148", 0x40007EC0, 32, ""},  // ends just below the ISP stack
        {"lpc2148", 0x40007EDC, 8, "stack"},
        {"lpc2148", 0x40007FF0, 16, "flash commands"},
        {"lpc2378", 0x40007F00, 4, "stack"},
        {"lpc1768", 0x10000100, 32, "variables"},
        {"lpc1768", 0x10007FE0, 32, "flash commands"},
        {"lpc1768", 0x2007C000, 32, ""},  // AHB RAM: not the ROM's
        {"lpc4357", 0x10080100, 16, "variables"},
        {"lpc4357", 0x10000000, 16, ""},
    };
    for (const auto &c : cases) {
        Harness h({"--chip", c.model});
        CHECK(h.synchronise());
        const std::string context = c.model + " W " + std::to_string(c.address);
        CHECK_EQ_AT(h.command("W " + std::to_string(c.address) + " " + std::to_string(c.length)), "0\r\n", context);
        std::vector<uint8_t> data(c.length, 0xA5);
        CHECK_EQ_AT(simtest::writeData(h, data).back(), "OK\r\n", context);
        uint8_t stored = 0;
        CHECK(h.chip->memory().read(c.address + c.length - 1, 1, &stored) && stored == 0xA5);
        const auto &errors = h.report.errors();
        CHECK_EQ_AT(errors.size(), c.overwritten.empty() ? 0u : 1u, context);
        if (!c.overwritten.empty() && !errors.empty())
            CHECK_EQ_AT(errors[0].find("for its " + c.overwritten) != std::string::npos, true, context + ": " + errors[0]);
    }
}

// The LPC8xx data phases: W takes plain bytes (CR, LF, ESC, XON are data too) and echoes them
// while echo is on, as every character; R answers with the bytes themselves; X erases 64-byte
// pages of prepared sectors.
void binaryDataAndPageErase()
{
    // The LPC8xx ROM's habits on an LPC1768's memory map (16 sectors of 4 KiB first).
    Harness h({"--chip", "lpc1768", "--flash", "old"});
    h.options.chipModel.binaryData = true;
    h.options.chipModel.pageBytes = 64;
    h.options.chipModel.copySizes = {64, 128, 256, 512, 1024};
    h.options.chipModel.copyAlign = 64;
    h.chip = std::make_unique<Chip>(h.options.chipModel, h.options.chip, h.options.faults, h.report);
    CHECK(h.synchronise());
    const std::string data("\r\n\x1B\x11\x13?\x00\xFFOK\r\nRESEND!!", 20);
    CHECK_EQ(h.send("W 268436224 20\r\n"), "W 268436224 20\r\n0\r\n");
    CHECK_EQ(h.send(data), data);
    uint8_t stored[20] = {};
    CHECK(h.chip->memory().read(0x10000300, 20, stored) && std::string(stored, stored + 20) == data);
    CHECK_EQ(h.command("R 268436224 20"), "0\r\n" + data);
    CHECK_EQ(h.command("J"), "0\r\n637615927\r\n");  // back in command mode after both phases
    CHECK_EQ(h.send("A 0\r\n"), "A 0\r\n0\r\n");
    CHECK_EQ(h.send("W 268436224 4\r\n"), "0\r\n");
    CHECK_EQ(h.send("abcd"), "");  // echo off: the data come back no more
    CHECK_EQ(h.send("A 1\r\n"), "0\r\n");

    // Page erase: only the pages named, and only in prepared sectors.
    CHECK_EQ(h.command("U 23130"), "0\r\n");
    CHECK_EQ(h.command("X 1 1"), "9\r\n");
    CHECK_EQ(h.command("P 0 0"), "0\r\n");
    CHECK_EQ(h.command("X 1 2"), "0\r\n");
    const uint8_t *flash = h.chip->memory().bank(0)->data();
    CHECK(std::all_of(flash + 64, flash + 192, [](uint8_t b) { return b == 0xFF; }));
    CHECK(!std::all_of(flash, flash + 64, [](uint8_t b) { return b == 0xFF; }));
    CHECK(!std::all_of(flash + 192, flash + 256, [](uint8_t b) { return b == 0xFF; }));
    CHECK_EQ(h.command("P 0 15"), "0\r\n");
    CHECK_EQ(h.command("X 0 8192"), "7\r\n");  // 512 KiB: pages 0..8191
    CHECK_EQ(h.command("C 64 268436224 64"), "0\r\n");  // 64-byte copies into an erased page

    Harness arm7({"--chip", "lpc2148"});
    CHECK(arm7.synchronise());
    CHECK_EQ(arm7.command("X 0 0"), "1\r\n");
}

int main()
{
    handshake();
    echoAndIdentification();
    returnCodesLpc2148();
    returnCodesOtherModels();
    writePhaseAndFlash();
    readPhase();
    readCrc();
    bootRomAtZero();
    writeOverReservedRam();
    binaryDataAndPageErase();
    return simtest::result("sim ROM ISP");
}
