// SPDX-License-Identifier: GPL-2.0-or-later
// lpcsim as a process, through its two fronts: the pty (line speed, garbage on a mismatched
// speed, pacing) and the network programmer (one datagram per answer), the report and the flash
// dumps it writes, and the end after a restart.
#include <cjson/cJSON.h>

#include <memory>

#include "sim/isp/uu_codec.h"
#include "sim/tests/check.h"
#include "sim/tests/fast_image.h"
#include "sim/tests/sim_process.h"

using namespace simtest;

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json parseJson(const std::string &path)
{
    return Json(cJSON_Parse(readFile(path).c_str()), cJSON_Delete);
}

std::vector<std::string> stringList(const cJSON *root, const char *key)
{
    std::vector<std::string> out;
    const cJSON *array = cJSON_GetObjectItemCaseSensitive(root, key);
    const cJSON *item = nullptr;
    cJSON_ArrayForEach(item, array)
        if (cJSON_IsString(item))
            out.push_back(item->valuestring);
    return out;
}

const cJSON *flashArea(const cJSON *root, const char *name)
{
    const cJSON *item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "flash")) {
        const cJSON *n = cJSON_GetObjectItemCaseSensitive(item, "name");
        if (cJSON_IsString(n) && std::string(n->valuestring) == name)
            return item;
    }
    return nullptr;
}

// Sends and reads until `until` arrives (2 s at most); with `until` empty, reads for 300 ms.
std::string exchange(SerialPort &port, const std::string &sent, const std::string &until)
{
    port.write(sent);
    return port.read(until.empty() ? 300 : 2000, until);
}

void ptyDialogueAndReport()
{
    const std::string dir = tempDir();
    const std::string link = dir + "/ttyLPC", report = dir + "/run.json";
    SimProcess sim({"--chip", "lpc2148", "--pty", link, "--report", report});
    CHECK(sim.ready());
    SerialPort port(link);
    CHECK(port.isOpen());
    port.setSpeed(B38400);
    CHECK_EQ(exchange(port, "?", "\n"), "Synchronized\r\n");
    CHECK_EQ(exchange(port, "Synchronized\r\n", "OK\r\n"), "Synchronized\r\nOK\r\n");
    CHECK_EQ(exchange(port, "12000\r\n", "OK\r\n"), "12000\r\nOK\r\n");

    // 256 bytes into RAM, then into flash sector 1.
    std::vector<uint8_t> data(256);
    uint32_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        data[i] = static_cast<uint8_t>(i ^ 0x5A);
        sum += data[i];
    }
    CHECK_EQ(exchange(port, "W 1073742592 256\r\n", "0\r\n"), "W 1073742592 256\r\n0\r\n");
    for (int i = 0; i < 256; i += 45) {
        const std::string line = lpcsim::uuEncodeLine(data.data() + i, std::min(45, 256 - i)) + "\r\n";
        CHECK_EQ(exchange(port, line, "\n"), line);
    }
    CHECK_EQ(exchange(port, std::to_string(sum) + "\r\n", "OK\r\n"), std::to_string(sum) + "\r\nOK\r\n");
    for (const char *c : {"U 23130", "P 0 26", "E 0 26", "P 1 1", "C 4096 1073742592 256"}) {
        const std::string line = std::string(c) + "\r\n";
        CHECK_EQ(exchange(port, line, "0\r\n"), line + "0\r\n");
    }

    // At a speed 3x the chip's, the chip hears garbage and never completes a line (it only
    // echoes what it heard).
    port.setSpeed(B115200);
    CHECK(exchange(port, "J\r\n", "").find("0\r\n") == std::string::npos);
    port.setSpeed(B38400);
    const std::string recovered = exchange(port, "\r\nJ\r\n", "J\r\n0\r\n67305253\r\n");
    CHECK(recovered.find("J\r\n0\r\n67305253\r\n") != std::string::npos);
    // A frame the chip's 8N1 UART does not expect (the pty keeps the stop bits; it forces
    // 8 data bits and no parity on every slave).
    port.setSpeed(B38400, true);
    CHECK(exchange(port, "J\r\n", "").find("0\r\n") == std::string::npos);
    port.setSpeed(B38400);

    sim.signal(SIGUSR1);  // report on request, while running
    std::string early;
    for (int i = 0; i < 100 && early.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        early = readFile(report);
    }
    CHECK(!early.empty());
    CHECK_EQ(sim.stop(), 0);
    CHECK_EQ(::access(link.c_str(), F_OK), -1);  // the link is removed on exit

    Json root = parseJson(report);
    CHECK(root != nullptr);
    if (!root)
        return;
    const auto commands = stringList(root.get(), "commands");
    CHECK(commands.size() >= 8 && commands[0] == "Synchronized" && commands[1] == "12000"
          && commands[7] == "C 4096 1073742592 256");
    const cJSON *area = flashArea(root.get(), "flash");
    CHECK(area != nullptr);
    if (area) {
        const std::string dump = readFile(cJSON_GetObjectItemCaseSensitive(area, "file")->valuestring);
        CHECK_EQ(dump.size(), 512000u);
        CHECK(dump.size() >= 4352 && std::memcmp(dump.data() + 4096, data.data(), 256) == 0);
        CHECK(dump.size() >= 4352 && static_cast<uint8_t>(dump[4352]) == 0xFF);  // the rest of the erased sector
    }
    CHECK(cJSON_IsFalse(cJSON_GetObjectItemCaseSensitive(root.get(), "userCodeValid")));
}

void pacing()
{
    const std::string dir = tempDir();
    const std::string link = dir + "/ttyLPC";
    SimProcess sim({"--chip", "lpc2148", "--pty", link, "--pace"});
    SerialPort port(link);
    port.setSpeed(B1200);
    const int64_t start = nowMs();
    CHECK_EQ(exchange(port, "?", "\n"), "Synchronized\r\n");
    // 1 character in and 14 out at 1200 baud take 15 x 8.3 ms.
    const int64_t elapsed = nowMs() - start;
    CHECK(elapsed >= 115);
    CHECK(elapsed < 2000);
}

// A paced line costs what the chip costs: the whole-chip erase of an LPC2148 takes 400 ms.
void pacedEraseTakesItsTime()
{
    const std::string dir = tempDir();
    const std::string link = dir + "/ttyLPC", report = dir + "/erase.json";
    SimProcess sim({"--chip", "lpc2148", "--pty", link, "--pace", "--report", report});
    SerialPort port(link);
    port.setSpeed(B115200);
    CHECK_EQ(exchange(port, "?", "\n"), "Synchronized\r\n");
    CHECK_EQ(exchange(port, "Synchronized\r\n", "OK\r\n"), "Synchronized\r\nOK\r\n");
    CHECK_EQ(exchange(port, "12000\r\n", "OK\r\n"), "12000\r\nOK\r\n");
    CHECK_EQ(exchange(port, "U 23130\r\n", "0\r\n"), "U 23130\r\n0\r\n");
    CHECK_EQ(exchange(port, "P 0 26\r\n", "0\r\n"), "P 0 26\r\n0\r\n");
    const int64_t start = nowMs();
    CHECK_EQ(exchange(port, "E 0 26\r\n", "0\r\n"), "E 0 26\r\n0\r\n");
    CHECK(nowMs() - start >= 400);
    CHECK_EQ(sim.stop(), 0);
    Json root = parseJson(report);
    const cJSON *time = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "flashTime") : nullptr;
    const cJSON *eraseMs = cJSON_GetObjectItemCaseSensitive(time, "eraseMs");
    CHECK(cJSON_IsNumber(eraseMs) && eraseMs->valuedouble == 400.0);
}

// A USB adapter's latency timer holds the answer; 12 MB/s of USB is no limit on the line.
void replyLatency()
{
    const std::string dir = tempDir();
    const std::string link = dir + "/ttyLPC";
    SimProcess sim({"--chip", "lpc2148", "--pty", link, "--reply-latency", "150"});
    SerialPort port(link);
    port.setSpeed(B115200);
    const int64_t start = nowMs();
    CHECK_EQ(exchange(port, "?", "\n"), "Synchronized\r\n");
    const int64_t elapsed = nowMs() - start;
    CHECK(elapsed >= 150);
    CHECK(elapsed < 2000);
}

void udpDatagrams()
{
    SimProcess sim({"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--fault", "stale=3"});
    CHECK(sim.ready() && sim.udpPort() != 0);
    UdpPeer peer(sim.udpPort());
    const std::vector<std::pair<std::string, std::vector<std::string>>> script = {
        {"?", {"Synchronized\r\n"}},
        {"Synchronized\r\n", {"Synchronized\r\nOK\r\n"}},
        {"12000\r\n", {"12000\r\nOK\r\n"}},
        {"K", {}},  // half a command: no answer yet
        {"\r\n", {"STALE\r\n", "K\r\n0\r\n12\r\n2\r\n"}},  // command 3 has the stale fault
        {"J\r\n", {"J\r\n0\r\n67305253\r\n"}},
    };
    for (const auto &step : script) {
        peer.send(step.first);
        const auto got = peer.receive(step.second.empty() ? 150 : 1000, step.second.size());
        CHECK_EQ_AT(got == step.second, true, printable(step.first));
        if (!step.second.empty())
            CHECK_EQ_AT(peer.receive(50).size(), 0u, "nothing after " + printable(step.first));
    }
    CHECK_EQ(sim.stop(), 0);
}

// The network programmer keeps its own line speed through the ROM dialogue: after "B" the
// chip runs at another speed, and the two no longer hear each other.
void udpBoxKeepsItsSpeedAfterB()
{
    SimProcess sim({"--chip", "lpc2148", "--udp", "127.0.0.1:0"});
    CHECK(sim.ready());
    UdpPeer peer(sim.udpPort());
    auto ask = [&](const std::string &bytes) {
        peer.send(bytes);
        std::string joined;
        for (const std::string &datagram : peer.receive(300))
            joined += datagram;
        return joined;
    };
    CHECK_EQ(ask("?"), "Synchronized\r\n");
    CHECK_EQ(ask("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
    CHECK_EQ(ask("12000\r\n"), "12000\r\nOK\r\n");
    CHECK_EQ(ask("K\r\n"), "K\r\n0\r\n12\r\n2\r\n");
    // B is answered at the old speed; from then on the chip runs at 115200, the box at 38400.
    CHECK_EQ(ask("B 115200 1\r\n"), "B 115200 1\r\n0\r\n");
    const std::string k = ask("K\r\n");
    CHECK(k.find("K\r\n") == std::string::npos);
    CHECK(k.find("12\r\n2\r\n") == std::string::npos);
    CHECK_EQ(sim.stop(), 0);
}

void newBootOverUdpEndsAfterRestart()
{
    const std::string dir = tempDir();
    const std::string report = dir + "/nb.json";
    SimProcess sim({"--chip", "newboot", "--udp", "127.0.0.1:0", "--report", report, "--exit-on-restart",
                    "--require-fast", "--uid", "0123456789ABCDEF28000001", "--flash", "blank"});
    CHECK(sim.ready());
    UdpPeer peer(sim.udpPort());
    auto ask = [&](const std::string &bytes, size_t count = 1) {
        peer.send(bytes);
        return peer.receive(1000, count);
    };
    CHECK(ask("?") == std::vector<std::string>({"Synchronized-Brenquil\r\n"}));
    CHECK(ask("E\r\n0005\r\n") == std::vector<std::string>({"E\r\n0005\r\n0\r\n"}));
    CHECK(ask("FAST\r\n") == std::vector<std::string>({"FAST\r\n0\r\n"}));
    CHECK(ask("M") == std::vector<std::string>({std::string("\x5A\x5A\x5A\x5A" "A", 5)}));

    const auto image = stampedImage(9000, 0x28000001, 0x89ABCDEF, 0x01234567);
    const auto size = static_cast<uint32_t>(image.size());
    for (int64_t offset = (size - 1) / 4096 * 4096; offset >= 0; offset -= 4096) {
        const uint32_t length = std::min<uint32_t>(4096, size - static_cast<uint32_t>(offset));
        CHECK(ask(header(static_cast<uint32_t>(offset), length + 2)) == std::vector<std::string>({"A"}));
        // The block goes out in datagrams of at most 1024 bytes; one answer for all of them.
        const std::string block = blockData(image, static_cast<uint32_t>(offset), length);
        for (size_t at = 0; at < block.size(); at += 1024)
            peer.send(block.substr(at, 1024));
        CHECK(peer.receive(1000, 1) == std::vector<std::string>({"A"}));
        CHECK_EQ(peer.receive(30).size(), 0u);
    }
    CHECK(ask("B", 2) == std::vector<std::string>({"A", "A"}));
    CHECK_EQ(sim.wait(5000), 0);  // ends by itself after the restart

    Json root = parseJson(report);
    CHECK(root != nullptr);
    if (!root)
        return;
    const cJSON *nb = cJSON_GetObjectItemCaseSensitive(root.get(), "newBoot");
    CHECK(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(nb, "headerOk")));
    CHECK(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(nb, "crcOk")));
    CHECK_EQ(cJSON_GetObjectItemCaseSensitive(nb, "length")->valueint, 9004);
    CHECK(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(root.get(), "userCodeValid")));
    CHECK_EQ(cJSON_GetObjectItemCaseSensitive(root.get(), "restarts")->valueint, 1);
    const cJSON *bankA = flashArea(root.get(), "bankA");
    CHECK(bankA != nullptr);
    if (bankA) {
        const std::string dump = readFile(cJSON_GetObjectItemCaseSensitive(bankA, "file")->valuestring);
        CHECK(dump.size() >= image.size() && std::memcmp(dump.data(), image.data(), image.size()) == 0);
    }
}

// Loads and starts, through `ask(bytes, until)`, an ARM program at 0x40000200 that polls the
// UART's status register for ever: the chip stays in it until something resets it.
template <typename Ask>
void startSpinningProgram(Ask ask)
{
    const uint32_t words[] = {0xE59F0004, 0xE5901000, 0xEAFFFFFD, 0xE000C014};  // ldr r0,=U0LSR; ldr r1,[r0]; b .-4
    std::vector<uint8_t> bytes;
    uint32_t sum = 0;
    for (uint32_t w : words)
        for (int k = 0; k < 4; ++k) {
            bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
            sum += bytes.back();
        }
    CHECK_EQ(ask("?", "\n"), "Synchronized\r\n");
    CHECK_EQ(ask("Synchronized\r\n", "OK\r\n"), "Synchronized\r\nOK\r\n");
    CHECK_EQ(ask("12000\r\n", "OK\r\n"), "12000\r\nOK\r\n");
    CHECK_EQ(ask("A 0\r\n", "0\r\n"), "A 0\r\n0\r\n");
    CHECK_EQ(ask("W 1073742336 16\r\n", "0\r\n"), "0\r\n");
    ask(lpcsim::uuEncodeLine(bytes.data(), 16) + "\r\n", "");
    CHECK_EQ(ask(std::to_string(sum) + "\r\n", "OK\r\n"), "OK\r\n");
    CHECK_EQ(ask("U 23130\r\n", "0\r\n"), "0\r\n");
    CHECK_EQ(ask("G 1073742336 A\r\n", "0\r\n"), "0\r\n");
    CHECK_EQ(ask("?", ""), "");  // the program has the UART now
}

int reportNumber(const std::string &report, const char *key)
{
    Json root = parseJson(report);
    const cJSON *item = root ? cJSON_GetObjectItemCaseSensitive(root.get(), key) : nullptr;
    return cJSON_IsNumber(item) ? item->valueint : -1;
}

void resetOnOpen()
{
    const std::string dir = tempDir();
    const std::string link = dir + "/ttyLPC", report = dir + "/reset.json";
    SimProcess sim({"--chip", "lpc2148", "--pty", link, "--reset-on-open", "--report", report});
    CHECK(sim.ready());
    {
        SerialPort port(link);
        port.setSpeed(B38400);
        startSpinningProgram([&](const std::string &bytes, const std::string &until) {
            return exchange(port, bytes, until);
        });
    }
    SerialPort again(link);
    again.setSpeed(B38400);
    CHECK_EQ(exchange(again, "?", "\n"), "Synchronized\r\n");
    CHECK_EQ(exchange(again, "Synchronized\r\n", "OK\r\n"), "Synchronized\r\nOK\r\n");
    CHECK_EQ(sim.stop(), 0);
    CHECK_EQ(reportNumber(report, "resets"), 2);  // both opens
}

void resetAfterRunOverUdp()
{
    const std::string dir = tempDir();
    const std::string report = dir + "/run.json";
    SimProcess sim({"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--reset-after-run", "300", "--report", report});
    CHECK(sim.ready());
    UdpPeer peer(sim.udpPort());
    auto ask = [&](const std::string &bytes, const std::string &until) {
        peer.send(bytes);
        std::string joined;
        for (const auto &d : peer.receive(until.empty() ? 100 : 1000, until.empty() ? SIZE_MAX : 1))
            joined += d;
        return joined;
    };
    startSpinningProgram(ask);
    // The spinning program never answers; once the reset has come the ROM does. Probes before
    // it are forgotten with the rest of the program's input.
    std::string answer;
    for (int i = 0; i < 10 && answer.empty(); ++i)
        answer = ask("?", "\n");
    CHECK_EQ(answer, "Synchronized\r\n");
    CHECK_EQ(sim.stop(), 0);
    CHECK_EQ(reportNumber(report, "resets"), 1);
}

void badCommandLines()
{
    struct Case {
        std::vector<std::string> args;
        int status;  // 2: refused command line; 1: a front that cannot open
    };
    const std::vector<Case> cases = {
        {{"--chip", "lpc9999", "--udp", "127.0.0.1:0"}, 2},
        {{"--chip", "lpc2148"}, 2},
        {{"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--fault", "teleport"}, 2},
        {{"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--test-mark", "123"}, 2},
        {{"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--reset-on-open"}, 2},
        {{"--chip", "lpc2148", "--udp", "127.0.0.1:0", "--reset-after-run", "0"}, 2},
        {{"--chip", "lpc2148", "--pty", "/tmp/x", "--reply-latency", "0"}, 2},
        {{"--chip", "lpc2148", "--udp", "localhost"}, 1},
        {{"--chip", "lpc2148", "--pty", "/nonexistent-dir/tty"}, 1},
    };
    for (const auto &c : cases) {
        SimProcess sim(c.args);
        CHECK_EQ_AT(sim.ready(), false, c.args.back());
        CHECK_EQ_AT(sim.wait(2000), c.status, c.args.back());
    }
}

}  // namespace

int main()
{
    ptyDialogueAndReport();
    pacing();
    pacedEraseTakesItsTime();
    replyLatency();
    udpDatagrams();
    udpBoxKeepsItsSpeedAfterB();
    newBootOverUdpEndsAfterRestart();
    resetOnOpen();
    resetAfterRunOverUdp();
    badCommandLines();
    return simtest::result("sim fronts");
}
