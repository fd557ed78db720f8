// SPDX-License-Identifier: GPL-2.0-or-later
// Each fault switch, seen from the host's side of the line.
#include <vector>

#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"

using namespace lpcsim;
using simtest::Harness;

namespace {

struct Exchange {
    std::string sent;
    std::string answer;  // the whole answer, echo included
};

struct FaultCase {
    std::vector<std::string> args;
    std::vector<Exchange> exchanges;
};

const std::string kSync = "Synchronized\r\n";

void dialogueFaults()
{
    const std::vector<FaultCase> cases = {
        {{"--fault", "drop=1"}, {{"?", "ynchronized\r\n"}}},
        {{"--fault", "corrupt=2"}, {{"?", std::string("S\x86nchronized\r\n")}}},
        {{"--fault", "drop-in=1"}, {{"?", ""}, {"?", kSync}}},
        {{"--fault", "corrupt-in=2"}, {{"?", kSync}, {"Synchronized\r\n", "\xACynchronized\r\n"}}},  // 'S' arrives as 0xAC
        {{"--fault", "silent-after=5"}, {{"?", "Synch"}, {"Synchronized\r\n", ""}, {"?", ""}}},
        {{"--fault", "silent-after=0"}, {{"?", ""}}},
        {{"--fault", "no-sync"}, {{"?", ""}, {"?", ""}}},
        {{"--fault", "sync-unconfirmed"},
         {{"?", kSync}, {"Synchronized\r\n", "Synchronized\r\n"}, {"12000\r\n", ""}, {"?", kSync}}},
        {{"--fault", "crystal-refused"},
         {{"?", kSync}, {"Synchronized\r\n", "Synchronized\r\nOK\r\n"}, {"12000\r\n", "12000\r\n1\r\n"}}},
        {{"--echo-probe", "--startup-zeros", "3"},
         {{"?", std::string("?\0\0\0", 4) + kSync}, {"?", "?" + kSync}}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--chip", "lpc2148"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Harness h(args);
        for (const auto &e : c.exchanges)
            CHECK_EQ_AT(h.send(e.sent), e.answer, c.args.back() + " / " + e.sent);
    }
}

void commandFaults()
{
    struct Case {
        std::vector<std::string> args;
        std::string command;
        std::string answer;  // after the handshake; whole answer
    };
    // Command lines: 1 "Synchronized", 2 "12000", 3 the command under test.
    const std::vector<Case> cases = {
        {{"--fault", "k-no-echo"}, "K", "0\r\n12\r\n2\r\n"},
        {{"--fault", "j-no-echo"}, "J", "0\r\n67305253\r\n"},
        {{"--fault", "refuse=3:9"}, "U 23130", "U 23130\r\n9\r\n"},
        {{"--fault", "refuse=U:16"}, "U 23130", "U 23130\r\n16\r\n"},
        {{"--fault", "refuse=4:9"}, "U 23130", "U 23130\r\n0\r\n"},
        {{"--fault", "extra=3:Z\\r\\n"}, "J", "J\r\n0\r\n67305253\r\nZ\r\n"},
        {{"--fault", "extra=3"}, "J", "J\r\n0\r\n67305253\r\nX"},
        {{"--part-id", "1234"}, "J", "J\r\n0\r\n4660\r\n"},
        {{"--fault", "refuse=2:5"}, "12000", "12000\r\n5\r\n"},  // the crystal line is command 2
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--chip", "lpc2148"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Harness h(args);
        h.send("?");
        h.send("Synchronized\r\n");
        if (c.command != "12000")
            h.send("12000\r\n");
        CHECK_EQ_AT(h.send(c.command + "\r\n"), c.answer, c.args.back());
    }

    // A letter refusal is used once; the next command of that letter runs.
    Harness h({"--chip", "lpc2148", "--fault", "refuse=P:9"});
    CHECK(h.synchronise());
    CHECK_EQ(h.command("U 23130"), "0\r\n");
    CHECK_EQ(h.command("P 0 0"), "9\r\n");
    CHECK_EQ(h.command("P 0 0"), "0\r\n");

    // A stale answer goes out as a datagram of its own just before the real one.
    Harness s({"--chip", "lpc2148", "--fault", "stale=3"});
    CHECK(s.synchronise());
    const auto datagrams = s.sendForDatagrams("J\r\n");
    CHECK_EQ(datagrams.size(), 2u);
    if (datagrams.size() == 2) {
        CHECK_EQ(datagrams[0].bytes, "STALE\r\n");
        CHECK(datagrams[0].alone);
        CHECK_EQ(datagrams[1].bytes, "J\r\n0\r\n67305253\r\n");
    }
}

void checksumResends()
{
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    struct Case {
        std::string fault;
        std::vector<std::string> answers;  // to each checksum line, resending up to 3 times
    };
    const std::vector<Case> cases = {
        {"resend=1", {"RESEND\r\n", "OK\r\n", "OK\r\n"}},
        {"resend=3", {"RESEND\r\n", "RESEND\r\n", "RESEND\r\n", "OK\r\n", "OK\r\n"}},
        {"resend=2:2", {"OK\r\n", "RESEND\r\n", "RESEND\r\n", "OK\r\n"}},
        {"resend=1:last", {"OK\r\n", "RESEND\r\n", "OK\r\n"}},
        {"resend=4", {"RESEND\r\n", "RESEND\r\n", "RESEND\r\n", "RESEND\r\n"}},
    };
    for (const auto &c : cases) {
        Harness h({"--chip", "lpc2148", "--fault", c.fault});
        CHECK(h.synchronise());
        CHECK_EQ(h.command("W 1073742592 1000"), "0\r\n");
        CHECK(simtest::writeData(h, data, 3) == c.answers);
        CHECK_EQ_AT(h.report.errors().size(), 0u, c.fault);
    }
}

void spellings()
{
    const char *bad[] = {
        "drop=0", "drop=x", "corrupt", "resend=0", "resend=2:first", "refuse=3", "refuse=3:x",
        "refuse=PP:9", "extra=0", "fast-iap=1", "fast-iap=1:0", "fast-range=1:0", "no-sync=1",
        "fast-silent=2", "fast-silent=0:data", "fast-silent=1:middle", "teleport=1",
    };
    for (const char *text : bad) {
        FaultPlan plan;
        std::string error;
        CHECK_EQ_AT(plan.add(text, &error), false, text);
        CHECK_EQ_AT(error.empty(), false, text);
    }
    FaultPlan plan;
    std::string error;
    CHECK(plan.add("stale=2:OLD\\r\\n", &error));
    CHECK_EQ(plan.staleText, "OLD\r\n");
    CHECK(plan.add("fast-range=2:10", &error) && plan.fastRangeBlock == 2 && plan.fastRangeTimes == 10);
    CHECK(plan.add("fast-silent=3:data", &error) && plan.fastSilentBlock == 3 && plan.fastSilentInData);
}

}  // namespace

int main()
{
    dialogueFaults();
    commandFaults();
    checksumResends();
    spellings();
    return simtest::result("sim faults");
}
