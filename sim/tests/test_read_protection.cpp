// SPDX-License-Identifier: GPL-2.0-or-later
// Code read protection of the simulated chip: the commands each level lets through and the
// return code 19 for the others, after the manuals' tables, on an ARM7 and a Cortex-M model;
// the level taken at the next reset, not when the word is written; CRP3/NO_ISP chips with
// valid code never answering the probe.
#include <string>
#include <vector>

#include "sim/model/read_protection.h"
#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"

using namespace lpcsim;
using simtest::Harness;

namespace {

struct Step {
    const char *sent;
    const char *answer;  // what follows the echo
};

struct LevelCase {
    const char *name;
    std::vector<std::string> args;
    std::vector<Step> steps;
};

// lpc2148: RAM at 0x40000000 (1073741824), CRP1 lets W start at 0x40000200 (1073742336);
// 27 sectors. lpc1768: RAM at 0x10000000 (268435456), W from 0x10000200 (268435968); 30 sectors.
const std::vector<LevelCase> &levelCases()
{
    static const std::vector<LevelCase> cases = {
        {"lpc2148 CRP1", {"--chip", "lpc2148", "--crp", "crp1"}, {
            {"J", "0\r\n67305253\r\n"},
            {"K", "0\r\n12\r\n2\r\n"},
            {"U 23130", "0\r\n"},
            {"R 0 4", "19\r\n"},
            {"M 0 0 4", "19\r\n"},
            {"I 1 1", "19\r\n"},
            {"G 1073742336 A", "19\r\n"},
            {"W 1073742332 4", "19\r\n"},
            {"P 0 26", "0\r\n"},
            {"C 0 1073742336 256", "19\r\n"},   // sector 0
            {"E 0 0", "19\r\n"},                // sector 0 without the others
            {"E 0 25", "19\r\n"},
            {"E 1 1", "0\r\n"},
            {"P 1 1", "0\r\n"},
            {"C 4096 1073742336 256", "0\r\n"},  // above sector 0
            {"P 0 26", "0\r\n"},
            {"E 0 26", "0\r\n"},                 // all sectors
            {"W 1073742336 4", "0\r\n"},         // last: the data phase follows
        }},
        {"lpc2148 CRP2", {"--chip", "lpc2148", "--crp", "crp2"}, {
            {"U 23130", "0\r\n"},
            {"W 1073742336 4", "19\r\n"},
            {"R 0 4", "19\r\n"},
            {"M 0 0 4", "19\r\n"},
            {"P 1 1", "0\r\n"},
            {"E 1 1", "19\r\n"},
            {"C 4096 1073742336 256", "19\r\n"},
            {"P 0 26", "0\r\n"},
            {"E 0 26", "0\r\n"},
        }},
        // An older ROM with a single protection level answers Compare; the rest as CRP2.
        {"lpc2148 CRP2, Compare answered", {"--chip", "lpc2148", "--crp", "crp2", "--crp-allows-compare"}, {
            {"M 0 0 4", "0\r\n"},
            {"R 0 4", "19\r\n"},
            {"U 23130", "0\r\n"},
            {"W 1073742336 4", "19\r\n"},
            {"E 1 1", "19\r\n"},
        }},
        // A NO_ISP word means nothing to an LPC2xxx ROM.
        {"lpc2148 NO_ISP word", {"--chip", "lpc2148", "--crp", "no-isp"}, {
            {"M 0 0 4", "0\r\n"},
        }},
        {"lpc1768 CRP1", {"--chip", "lpc1768", "--crp", "crp1"}, {
            {"J", "0\r\n637615927\r\n"},
            {"N", "0\r\n1\r\n591751049\r\n2882400001\r\n270544960\r\n"},
            {"U 23130", "0\r\n"},
            {"R 268435968 4", "19\r\n"},
            {"M 0 0 4", "19\r\n"},
            {"G 268435968 T", "19\r\n"},
            {"W 268435964 4", "19\r\n"},
            {"P 0 29", "0\r\n"},
            {"C 0 268435968 256", "19\r\n"},
            {"E 0 28", "19\r\n"},
            {"E 0 29", "0\r\n"},
            {"W 268435968 4", "0\r\n"},
        }},
        {"lpc1768 CRP2", {"--chip", "lpc1768", "--crp", "crp2"}, {
            {"U 23130", "0\r\n"},
            {"W 268436224 4", "19\r\n"},
            {"I 0 29", "19\r\n"},
            {"P 5 5", "0\r\n"},
            {"E 5 5", "19\r\n"},
            {"P 0 29", "0\r\n"},
            {"E 0 29", "0\r\n"},
        }},
        // S (read CRC) is blocked at every level (UM10800 Table 328), of flash and RAM alike.
        {"lpc812 CRP1", {"--chip", "lpc812", "--crp", "crp1"}, {
            {"U 23130", "0\r\n"},
            {"W 268436220 4", "19\r\n"},   // 0x100002FC: UM10800 allows W above 0x10000300 only
            {"P 1 1", "0\r\n"},
            {"X 0 0", "19\r\n"},           // a page of sector 0
            {"S 0 1024", "19\r\n"},
            {"S 268436224 4", "19\r\n"},
        }},
        {"lpc812 CRP2", {"--chip", "lpc812", "--crp", "crp2"}, {
            {"S 1024 64", "19\r\n"},
            {"J", "0\r\n33058\r\n"},
        }},
        // The LPC43xx "S" selects the boot bank and stays allowed.
        {"lpc4357 CRP1", {"--chip", "lpc4357", "--crp", "crp1"}, {
            {"U 23130", "0\r\n"},
            {"S 0", "0\r\n"},
        }},
    };
    return cases;
}

void commandsPerLevel()
{
    for (const LevelCase &c : levelCases()) {
        Harness h(c.args);
        CHECK_EQ_AT(h.synchronise(), true, c.name);
        for (const Step &s : c.steps)
            CHECK_EQ_AT(h.command(s.sent), std::string(s.answer), std::string(c.name) + ": " + s.sent);
    }
}

// 1 KiB for sector 0 of an LPC1768: the vectors summing to 0 when validVectors, and word at 0x2FC.
std::vector<uint8_t> sectorZeroImage(uint32_t crpWord, bool validVectors)
{
    std::vector<uint8_t> image(1024, 0x00);
    auto put = [&image](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0, 0x10008000);
    put(4, 0x000001C1);
    put(0x1C, validVectors ? 0u - 0x10008000u - 0x000001C1u : 0x12345678u);
    put(0x2FC, crpWord);
    return image;
}

// Written through ISP, the level changes nothing until the chip is reset.
void levelTakenAtNextReset()
{
    struct Case {
        CrpLevel level;
        bool validVectors;
        bool answersAfterReset;
        const char *compareAfterReset;  // M's answer after the reset
        const char *writeAfterReset;    // W 268436224 4
    };
    const Case cases[] = {
        {CrpLevel::None, true, true, "0\r\n", "0\r\n"},
        {CrpLevel::Crp1, true, true, "19\r\n", "0\r\n"},
        {CrpLevel::Crp2, true, true, "19\r\n", "19\r\n"},
        {CrpLevel::Crp3, true, false, "", ""},
        {CrpLevel::NoIsp, true, false, "", ""},
        // Without valid code the ROM starts ISP whatever the word: CRP3 then keeps the CRP2
        // rules (UM10237 Table 603), NO_ISP restricts nothing.
        {CrpLevel::Crp3, false, true, "19\r\n", "19\r\n"},
        {CrpLevel::NoIsp, false, true, "0\r\n", "0\r\n"},
    };
    for (const Case &c : cases) {
        const std::string name = std::string(crpLevelName(c.level)) + (c.validVectors ? "" : " without valid code");
        Harness h({"--chip", "lpc1768", "--flash", "blank"});
        CHECK_EQ_AT(h.synchronise(), true, name);
        CHECK_EQ_AT(h.command("U 23130"), std::string("0\r\n"), name);
        CHECK_EQ_AT(h.command("W 268436224 1024"), std::string("0\r\n"), name);
        CHECK_EQ_AT(simtest::writeData(h, sectorZeroImage(crpWordFor(c.level), c.validVectors)).back(),
                    std::string("OK\r\n"), name);
        CHECK_EQ_AT(h.command("P 0 0"), std::string("0\r\n"), name);
        CHECK_EQ_AT(h.command("C 0 268436224 1024"), std::string("0\r\n"), name);
        CHECK_EQ_AT(h.command("M 0 0 4"), std::string("0\r\n"), name + ": before the reset");
        CHECK_EQ_AT(h.report.crpActive, std::string("none"), name + ": before the reset");

        h.chip->resetToBootloader("test");
        CHECK_EQ_AT(h.report.crpActive, std::string(crpLevelName(c.level)), name);
        if (!c.answersAfterReset) {
            CHECK_EQ_AT(h.send("?"), std::string(), name + ": the probe");
            continue;
        }
        CHECK_EQ_AT(h.synchronise(), true, name);
        CHECK_EQ_AT(h.command("M 0 0 4"), std::string(c.compareAfterReset), name);
        CHECK_EQ_AT(h.command("W 268436224 4"), std::string(c.writeAfterReset), name);
    }
}

}  // namespace

int main()
{
    commandsPerLevel();
    levelTakenAtNextReset();
    return simtest::result("sim code read protection");
}
