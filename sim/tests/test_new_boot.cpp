// SPDX-License-Identifier: GPL-2.0-or-later
// The new boot: its text dialogue, its erase, the chip side of the fast download, and the image
// check at FAST_END (stamped header and trailing CRC-32).
#include <cstring>
#include <vector>

#include "sim/fast/checksums.h"
#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"
#include "sim/tests/fast_image.h"

using namespace lpcsim;
using simtest::Harness;
using namespace simtest;

namespace {

const std::vector<std::string> kBase = {"--chip", "newboot", "--device-type", "4001C000", "--device-name",
                                        "Brenquil Pump Controller 7", "--uid", "0123456789ABCDEF28000001",
                                        "--boot-version", "3.1", "--test-mark", "01020304"};

std::vector<std::string> args(std::vector<std::string> extra)
{
    std::vector<std::string> a = kBase;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Sends the image last block first; returns the answers to headers and data in order.
std::string download(Harness &h, const std::vector<uint8_t> &image)
{
    std::string answers;
    const uint32_t size = static_cast<uint32_t>(image.size());
    for (int64_t offset = (size - 1) / 4096 * 4096; offset >= 0; offset -= 4096) {
        const uint32_t length = std::min<uint32_t>(4096, size - static_cast<uint32_t>(offset));
        const std::string a = h.send(header(static_cast<uint32_t>(offset), length + 2));
        answers += a;
        if (a == "A")
            answers += h.send(blockData(image, static_cast<uint32_t>(offset), length));
    }
    return answers;
}

bool erasePages(Harness &h, int pages)
{
    char text[32];
    std::snprintf(text, sizeof text, "E\r\n%04d\r\n", pages);
    const bool erased = h.send(text) == std::string(text) + "0\r\n";
    h.hostBaud = 115200;  // the host raises its speed for the fast download
    return erased;
}

void dialogue()
{
    Harness h(args({}));
    CHECK_EQ(h.send("Synchronized\r\n"), "");  // nothing before the probe
    CHECK_EQ(h.send("?"), "Synchronized-Brenquil\r\n");
    const std::string who = h.send("WhoAreYou\r\n");
    CHECK(who.size() > 32);
    CHECK_EQ(who.substr(0, 21), "Brenquil Pump Control");
    CHECK_EQ(who.substr(23, 8), "4001C000");
    int lines = 0;
    for (char c : who)
        lines += c == '\n';
    CHECK_EQ(lines, 3);
    const std::string uid = h.send("UID\r\n");
    CHECK(uid.size() > 24);
    CHECK_EQ(uid.substr(0, 24), "0123456789ABCDEF28000001");
    CHECK_EQ(h.send("K\r\n"), "K\r\n0\r\n1\r\n3\r\n");
    CHECK_EQ(h.send("FAST\r\n"), "FAST\r\n1\r\n");  // not before an erase
    CHECK_EQ(h.send("Hello\r\n"), "Hello\r\n1\r\n");
    CHECK_EQ(h.send("E\r\n9999\r\n"), "E\r\n9999\r\n7\r\n");  // more pages than the bank has
    CHECK_EQ(h.send("E\r\n12a4\r\n"), "E\r\n12a4\r\n12\r\n");

    Harness k(args({"--k-without-code", "--erase-type", "0", "--echo-probe", "--startup-zeros", "2"}));
    CHECK_EQ(k.send("?"), std::string("?\0\0", 3) + "Synchronized-Brenquil\r\n");
    CHECK_EQ(k.send("?"), "?Synchronized-Brenquil\r\n");
    CHECK_EQ(k.send("K\r\n"), "K\r\n1\r\n3\r\n");
    CHECK_EQ(k.send("E\r\n0002\r\n"), "E\r\n0002\r\n7\r\n");  // banks 0 and 1 only
}

void fullDownload()
{
    Harness h(args({}));
    const auto image = stampedImage(10000, 0x28000001, 0x89ABCDEF, 0x01234567);
    CHECK_EQ(image.size(), 10004u);
    h.send("?");
    CHECK(erasePages(h, 5));
    CHECK_EQ(h.chip->uart().baud(), 115200.0);  // the fast download runs at 115200
    CHECK_EQ(h.send("M"), std::string("\x01\x02\x03\x04" "A", 5));
    CHECK_EQ(h.send("A"), "A");
    CHECK_EQ(h.send("?"), "N");
    CHECK_EQ(download(h, image), "AAAAAA");
    const auto end = h.sendForDatagrams("B");
    CHECK_EQ(end.size(), 2u);  // two acknowledgements, two datagrams
    for (const auto &d : end)
        CHECK_EQ(d.bytes, "A");
    const NewBootResult &r = h.report.newBoot;
    CHECK(r.finished && r.headerOk && r.crcOk);
    CHECK_EQ(r.length, 10004u);
    CHECK_EQ(r.problem, "");
    CHECK_EQ(h.report.restarts, 1);
    CHECK(h.report.userCodeValid);
    CHECK(std::memcmp(h.chip->memory().bank(0)->data(), image.data(), image.size()) == 0);
    CHECK(h.chip->mode() == Chip::Mode::UserProgram);
    CHECK_EQ(h.send("?"), "");  // the image runs now
    const std::vector<std::string> expected = {
        "E", "0005", "fast mark", "fast bank A", "fast unknown 0x3F",
        "fast block offset=8192 length=1814", "fast block offset=4096 length=4098",
        "fast block offset=0 length=4098", "fast end"};
    CHECK(h.report.commands() == expected);
}

void imageChecks()
{
    struct Case {
        const char *name;
        uint32_t uid0;
        int corruptAt;      // image byte flipped after stamping, -1 none
        const char *problem;  // start of the expected problem text
        bool headerOk, crcOk;
    };
    const Case cases[] = {
        {"wrong uid0", 0x28000002, -1, "uid0", false, true},
        {"corrupted byte", 0x28000001, 100, "CRC-32", true, false},
        {"magic broken", 0x28000001, 0x1018, "header magic", false, false},
    };
    for (const auto &c : cases) {
        Harness h(args({}));
        auto image = stampedImage(6000, c.uid0, 0x89ABCDEF, 0x01234567);
        if (c.corruptAt >= 0)
            image[c.corruptAt] ^= 0x10;
        h.send("?");
        CHECK(erasePages(h, 3));
        download(h, image);
        h.send("B");
        const NewBootResult &r = h.report.newBoot;
        CHECK_EQ_AT(r.headerOk, c.headerOk, c.name);
        CHECK_EQ_AT(r.crcOk, c.crcOk, c.name);
        CHECK_EQ_AT(r.problem.compare(0, std::strlen(c.problem), c.problem), 0, c.name + (": " + r.problem));
        CHECK_EQ_AT(h.report.userCodeValid, false, c.name);
        // A rejected image leaves the new boot waiting for the probe again.
        CHECK_EQ_AT(h.send("?"), "Synchronized-Brenquil\r\n", c.name);
    }

    // Fewer blocks than the stamped length: the header's length does not match what was written.
    Harness h(args({}));
    const auto image = stampedImage(6000, 0x28000001, 0x89ABCDEF, 0x01234567);
    h.send("?");
    CHECK(erasePages(h, 3));
    CHECK_EQ(h.send(header(0, 4098)), "A");
    CHECK_EQ(h.send(blockData(image, 0, 4096)), "A");
    h.send("B");
    CHECK(!h.report.newBoot.headerOk);
}

void bankSelectionAndErase()
{
    // Erase type 0 names a bank; FAST_BANK_B puts the image at bank B's start.
    Harness h(args({"--erase-type", "0", "--require-fast"}));
    const auto image = stampedImage(5000, 0x28000001, 0x89ABCDEF, 0x01234567);
    h.send("?");
    CHECK_EQ(h.send("E\r\n0001\r\n"), "E\r\n0001\r\n0\r\n");
    CHECK_EQ(h.send("M"), "");  // no fast mode before FAST: a text line begins
    CHECK_EQ(h.send("\r\nFAST\r\n"), "M\r\n1\r\nFAST\r\n0\r\n");
    h.hostBaud = 115200;
    CHECK_EQ(h.send("O"), "A");
    CHECK_EQ(download(h, image), "AAAA");
    h.send("B");
    CHECK(h.report.newBoot.headerOk && h.report.newBoot.crcOk);
    CHECK_EQ(h.report.newBoot.bankName, "bankB");
    CHECK(std::memcmp(h.chip->memory().bank(1)->data(), image.data(), image.size()) == 0);

    // Pages not erased (old firmware): the write cannot set bits, the compare fails: 0x6A.
    Harness o(args({}));
    o.send("?");
    CHECK(erasePages(o, 1));
    CHECK_EQ(o.send(header(2048, 4098)), "A");
    std::vector<uint8_t> zeros(4096, 0xF0);
    CHECK_EQ(o.send(blockData(zeros, 0, 4096)), "\x6A");
    CHECK_EQ(o.send(header(0, 2050)), "A");
    CHECK_EQ(o.send(blockData(zeros, 0, 2048)), "A");  // inside the erased page
}

void blockRules()
{
    Harness h(args({}));
    h.send("?");
    CHECK(erasePages(h, 256));
    std::vector<uint8_t> data(4096, 0x11);
    struct Case {
        uint32_t offset, lengthField;
        const char *answer;
    };
    const Case headers[] = {
        {512 * 1024 - 4096, 4098, "A"},  // the last 4 KiB of the bank
        {512 * 1024 - 4094, 4098, "B"},  // two bytes past the end
        {0xFFFFFF00u, 10, "B"},
        {0, 4100, "B"},                  // more than 4096 data bytes
        {0, 1, "B"},
    };
    for (const auto &c : headers) {
        const std::string a = h.send(header(c.offset, c.lengthField));
        CHECK_EQ_AT(a, std::string(c.answer), std::to_string(c.offset) + "/" + std::to_string(c.lengthField));
        if (a == "A")
            CHECK_EQ(h.send(blockData(data, 0, c.lengthField - 2)), "A");
    }
    // A CRC that does not match the data.
    CHECK_EQ(h.send(header(0, 6)), "A");
    CHECK_EQ(h.send(std::string("\x01\x02\x03\x04\x00\x00", 6)), "C");
    // Two-byte block: an empty data part with the CRC of nothing (0xFFFF).
    CHECK_EQ(h.send(header(8, 2)), "A");
    CHECK_EQ(h.send(std::string("\xFF\xFF", 2)), "A");
}

void fastFaults()
{
    std::vector<uint8_t> data(4096, 0x22);
    struct Case {
        std::string fault;
        std::vector<std::string> answers;  // header and data answers for blocks 1, 2, 3
    };
    const std::vector<Case> cases = {
        {"fast-crc=2", {"A", "A", "A", "C"}},
        {"fast-iap=1:9", {"A", "i"}},
        {"fast-range=2:3", {"A", "A", "B", "B", "B", "A", "A"}},
        {"fast-range=1", {"B", "A", "A"}},
        {"fast-silent=2:header", {"A", "A", "", ""}},  // silent from then on
        {"fast-silent=2:data", {"A", "A", "A", ""}},
    };
    for (const auto &c : cases) {
        Harness h(args({"--fault", c.fault, "--flash", "blank"}));
        h.send("?");
        CHECK(erasePages(h, 10));
        std::vector<std::string> got;
        uint32_t offset = 8192;
        while (got.size() < c.answers.size()) {
            const std::string a = h.send(header(offset, 4098));
            got.push_back(a);
            if (a != "A")
                continue;  // the host sends the same header again
            got.push_back(h.send(blockData(data, 0, 4096)));
            if (got.back() != "A")
                break;
            offset -= 4096;
        }
        CHECK_EQ_AT(got == c.answers, true, c.fault);
    }
}

}  // namespace

int main()
{
    dialogue();
    fullDownload();
    imageChecks();
    bankSelectionAndErase();
    blockRules();
    fastFaults();
    return simtest::result("sim new boot");
}
