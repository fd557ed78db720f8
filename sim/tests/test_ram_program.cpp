// SPDX-License-Identifier: GPL-2.0-or-later
// After "G": a RAM program runs on the emulated core and talks through the chip's UART, writes
// flash through IAP under the chip's flash rules, and restarts into the boot ROM, which checks
// the vector checksum. The program is the tests' own small fast-download loader.
#include <cstring>
#include <vector>

#include "sim/isp/uu_codec.h"
#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"
#include "sim/tests/fast_image.h"
#include "sim/tests/sim_process.h"

using namespace lpcsim;
using namespace simtest;

namespace {

const uint32_t kLoadAddress = 0x40000300;

std::vector<uint8_t> loaderProgram()
{
    const std::string bytes = readFile(std::string(LPCSIM_PROGRAM_DIR) + "/fast_loader_lpc214x.bin");
    std::vector<uint8_t> program(bytes.begin(), bytes.end());
    program.resize((program.size() + 3) & ~size_t(3), 0);
    return program;
}

// A 10000-byte image whose eight ARM vectors add up to 0 (checksum in the word at 0x14).
std::vector<uint8_t> armImage(bool validChecksum)
{
    std::vector<uint8_t> image(10000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 11 + 1);
    uint32_t sum = 0;
    for (int w = 0; w < 8; ++w)
        if (w != 5)
            sum += image[4 * w] | (image[4 * w + 1] << 8) | (image[4 * w + 2] << 16) | (uint32_t(image[4 * w + 3]) << 24);
    put32(image, 0x14, (validChecksum ? 0u : 1u) - sum);
    return image;
}

// Erases, writes the loader into RAM and starts it; the host then runs at 115200.
bool startLoader(Harness &h, const std::vector<uint8_t> &program)
{
    bool ok = h.synchronise();
    ok &= h.command("U 23130") == "0\r\n";
    ok &= h.command("P 0 26") == "0\r\n";
    ok &= h.command("E 0 26") == "0\r\n";
    ok &= h.command("W " + std::to_string(kLoadAddress) + " " + std::to_string(program.size())) == "0\r\n";
    for (const auto &answer : writeData(h, program))
        ok &= answer == "OK\r\n";
    ok &= h.command("G " + std::to_string(kLoadAddress) + " A") == "0\r\n";
    h.hostBaud = 115200;
    return ok;
}

// Sends 4096-byte blocks from the last to the first; returns every answer in order.
std::string sendBlocks(Harness &h, std::vector<uint8_t> image, int headerRetries = 0)
{
    image.resize((image.size() + 4095) / 4096 * 4096, 0xFF);
    std::string answers;
    for (int64_t offset = static_cast<int64_t>(image.size()) - 4096; offset >= 0; offset -= 4096) {
        std::string a;
        for (int attempt = 0; attempt <= headerRetries; ++attempt) {
            a = h.send(header(static_cast<uint32_t>(offset), 4098));
            answers += a;
            if (a == "A")
                break;
        }
        if (a != "A")
            return answers;
        const std::string d = h.send(blockData(image, static_cast<uint32_t>(offset), 4096));
        answers += d;
        if (d != "A")
            return answers;
    }
    return answers;
}

void downloadThroughLoader(const std::vector<uint8_t> &program)
{
    Harness h({"--chip", "lpc2148", "--test-mark", "A1B2C3D4"});
    CHECK(startLoader(h, program));
    CHECK(h.chip->mode() == Chip::Mode::RamProgram);
    CHECK_EQ(h.chip->uart().baud(), 60000000.0 / 16 / 32);
    CHECK_EQ(h.send("M"), std::string("\xA1\xB2\xC3\xD4" "A", 5));
    CHECK_EQ(h.send("Z"), "N");
    const auto image = armImage(true);
    CHECK_EQ(sendBlocks(h, image), "AAAAAA");
    CHECK_EQ(h.send("B"), "AA");
    CHECK_EQ(h.report.restarts, 1);
    CHECK(h.report.userCodeValid);
    CHECK(h.chip->mode() == Chip::Mode::UserProgram);
    CHECK(std::memcmp(h.chip->memory().bank(0)->data(), image.data(), image.size()) == 0);
    CHECK_EQ(h.chip->memory().bank(0)->data()[10000], 0xFF);
    // IAP copies of the three 4 KiB blocks cost the chip what ISP copies cost: 1 ms per 256 bytes.
    CHECK_EQ(h.chip->memory().flashTime().bytesProgrammed, 3u * 4096);
    CHECK_EQ(h.chip->memory().flashTime().programMicros, 3u * 16 * 1000);
    CHECK_EQ(h.report.errors().size(), 0u);
    bool logged = false;
    for (const auto &c : h.report.commands())
        logged |= c == "fast block offset=8192 length=4098";
    CHECK(logged);

    // An image without a valid vector checksum: the boot ROM stays in ISP after the restart.
    Harness bad({"--chip", "lpc2148"});
    CHECK(startLoader(bad, program));
    CHECK_EQ(sendBlocks(bad, armImage(false)), "AAAAAA");
    CHECK_EQ(bad.send("B"), "AA");
    CHECK(!bad.report.userCodeValid);
    CHECK(bad.chip->mode() == Chip::Mode::RomIsp);
    bad.hostBaud = 38400;
    CHECK_EQ(bad.send("?"), "Synchronized\r\n");
}

void faultsOnTheLoaderPath(const std::vector<uint8_t> &program)
{
    struct Case {
        const char *fault;
        int headerRetries;
        std::string answers;
    };
    const Case cases[] = {
        {"fast-crc=1", 0, "AC"},              // a data byte flipped on the way: the loader's CRC fails
        {"fast-range=2:2", 3, "AABBAA" "AA"},  // block 2's header refused twice, then accepted
        {"fast-iap=2:9", 0, "AAAi"},          // the IAP copy of block 2 fails with status 9
    };
    for (const auto &c : cases) {
        Harness h({"--chip", "lpc2148", "--fault", c.fault});
        CHECK(startLoader(h, program));
        CHECK_EQ_AT(sendBlocks(h, armImage(true), c.headerRetries), c.answers, c.fault);
    }
    // A host that stays at the ISP speed is heard as noise by the loader at 117 kbaud: the
    // loader refuses what it got instead of answering the mark. (The harness sees the chip's
    // own output; the pty front garbles that too, see test_fronts.)
    Harness slow({"--chip", "lpc2148"});
    CHECK(startLoader(slow, program));
    slow.hostBaud = 38400;
    CHECK_EQ(slow.send("M"), "N");
}

// Fifteen instructions that do nothing, then a branch back to the first: a spin whose blocks are
// long, so the core reaches its run-away limit in few blocks.
std::vector<uint8_t> spin(bool thumb)
{
    std::vector<uint8_t> code;
    auto put = [&](uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            code.push_back(static_cast<uint8_t>(value >> (8 * k)));
    };
    for (int i = 0; i < 15; ++i)
        put(thumb ? 0x46C0 : 0xE1A00000, thumb ? 2 : 4);  // mov r8, r8 / mov r0, r0
    put(thumb ? 0xE7EF : 0xEAFFFFEF, thumb ? 2 : 4);      // b (first instruction)
    return code;
}

void runawayPrograms()
{
    // A program that spins without I/O is reported and the chip falls silent; nothing hangs.
    struct Case {
        const char *chip;
        uint32_t address;
        bool thumb;
    };
    const Case cases[] = {
        {"lpc2148", 0x40000300, false},
        {"lpc4357", 0x10000300, true},
        {"lpc1768", 0x10000300, true},
    };
    for (const auto &c : cases) {
        Harness h({"--chip", c.chip});
        CHECK(h.synchronise());
        const std::string at = std::to_string(c.address);
        const auto code = spin(c.thumb);
        CHECK_EQ_AT(h.command("W " + at + " " + std::to_string(code.size())), "0\r\n", c.chip);
        CHECK(writeData(h, code) == std::vector<std::string>({"OK\r\n"}));
        CHECK_EQ(h.command("U 23130"), "0\r\n");
        // The spin ends inside send(): the core gives up on it.
        CHECK_EQ_AT(h.command("G " + at + (c.thumb ? " T" : " A")), "0\r\n", c.chip);
        CHECK_EQ_AT(h.chip->mode() == Chip::Mode::Halted, true, c.chip);
        const bool reported = !h.report.errors().empty() && h.report.errors().back().find("away") != std::string::npos;
        CHECK_EQ_AT(reported, true, c.chip);
        CHECK_EQ_AT(h.send("?"), "", c.chip);
    }
}

void loaderOverUdp(const std::vector<uint8_t> &program)
{
    const std::string dir = tempDir();
    const std::string report = dir + "/loader.json";
    SimProcess sim({"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--report", report, "--exit-on-restart"});
    CHECK(sim.ready());
    UdpPeer peer(sim.udpPort());
    auto ask = [&](const std::string &bytes, size_t count = 1) {
        peer.send(bytes);
        return peer.receive(2000, count);
    };
    using List = std::vector<std::string>;
    CHECK(ask("?") == List({"Synchronized\r\n"}));
    CHECK(ask("Synchronized\r\n") == List({"Synchronized\r\nOK\r\n"}));
    CHECK(ask("12000\r\n") == List({"12000\r\nOK\r\n"}));
    for (const char *c : {"U 23130", "P 0 26", "E 0 26"})
        CHECK(ask(std::string(c) + "\r\n") == List({std::string(c) + "\r\n0\r\n"}));
    const std::string w = "W 1073742592 " + std::to_string(program.size()) + "\r\n";
    CHECK(ask(w) == List({w + "0\r\n"}));
    uint32_t sum = 0;
    int lines = 0;
    for (size_t i = 0; i < program.size(); i += 45) {
        const int n = static_cast<int>(std::min<size_t>(45, program.size() - i));
        for (int k = 0; k < n; ++k)
            sum += program[i + k];
        const std::string line = uuEncodeLine(program.data() + i, n) + "\r\n";
        CHECK(ask(line) == List({line}));
        if (++lines == 20 || i + 45 >= program.size()) {
            CHECK(ask(std::to_string(sum) + "\r\n") == List({std::to_string(sum) + "\r\nOK\r\n"}));
            sum = 0;
            lines = 0;
        }
    }
    CHECK(ask("G 1073742592 A\r\n") == List({"G 1073742592 A\r\n0\r\n"}));
    CHECK(ask("M") == List({std::string("\x5A\x5A\x5A\x5A" "A", 5)}));
    auto image = armImage(true);
    image.resize(12288, 0xFF);
    for (int offset = 8192; offset >= 0; offset -= 4096) {
        CHECK(ask(header(static_cast<uint32_t>(offset), 4098)) == List({"A"}));
        const std::string block = blockData(image, static_cast<uint32_t>(offset), 4096);
        for (size_t at = 0; at < block.size(); at += 1024)
            peer.send(block.substr(at, 1024));
        CHECK(peer.receive(2000, 1) == List({"A"}));
    }
    CHECK(ask("B", 2) == List({"A", "A"}));
    CHECK_EQ(sim.wait(5000), 0);
    const std::string text = readFile(report);
    CHECK(text.find("\"userCodeValid\":\ttrue") != std::string::npos);
    const std::string dump = readFile(dir + "/loader.flash.bin");
    CHECK(dump.size() == 512000 && std::memcmp(dump.data(), image.data(), image.size()) == 0);
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_PROGRAMS)
        return simtest::skipped("sim RAM program", "no emulated core, or its test program was not built (arm-none-eabi-gcc)");
    const auto program = loaderProgram();
    CHECK(program.size() > 64);
    if (program.size() <= 64)
        return simtest::result("sim RAM program");
    downloadThroughLoader(program);
    faultsOnTheLoaderPath(program);
    runawayPrograms();
    loaderOverUdp(program);
    return simtest::result("sim RAM program");
}
