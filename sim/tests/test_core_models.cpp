// SPDX-License-Identifier: GPL-2.0-or-later
// The Cortex-M models end to end: the ROM takes a test program (a family's probe,
// sim/family/*/targets/*_probe.c) with W and starts it with G from the state it leaves; the
// program answers at the host's speed, writes flash through IAP and restarts the chip. The
// board's crystal and the USART its boot pins chose decide whether the host hears a program
// built for other ones.
#include <fstream>
#include <iterator>
#include <vector>

#include "sim/tests/check.h"
#include "sim/tests/chip_harness.h"

using namespace simtest;

namespace {

constexpr uint32_t kLoad = 0x10000300;

struct Case {
    const char *model;
    const char *program;
    std::vector<std::string> options;
    bool heard;        // the greeting arrives and the echo comes back right
    const char *error; // in the report's errors, or nullptr for none
};

void run(const Case &c)
{
    std::vector<std::string> args{"--chip", c.model, "--flash", "blank"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Harness h(args);
    h.hostBaud = 115200;
    const std::string context = std::string(c.model) + " " + c.program + (c.options.empty() ? "" : " " + c.options[0]);
    std::ifstream file(std::string(LPCSIM_TARGET_DIR) + "/" + c.program + ".bin", std::ios::binary);
    std::vector<uint8_t> program{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    CHECK_EQ_AT(program.empty(), false, context);
    program.resize((program.size() + 3) & ~size_t(3), 0);
    CHECK_EQ_AT(h.synchronise(), true, context);
    CHECK_EQ_AT(h.command("U 23130"), std::string("0\r\n"), context);
    CHECK_EQ_AT(h.command("W " + std::to_string(kLoad) + " " + std::to_string(program.size())), std::string("0\r\n"),
                context);
    for (const auto &answer : writeData(h, program))
        CHECK_EQ_AT(answer, std::string("OK\r\n"), context);
    const std::string greeting = h.command("G " + std::to_string(kLoad) + " T");
    const std::string echo = h.send("a");
    CHECK_EQ_AT(greeting == "0\r\nhi\r\n" && echo == "b", c.heard, context + " greeting " + printable(greeting));
    std::string errors;
    for (const auto &e : h.report.errors())
        errors += e + "\n";
    if (c.error)
        CHECK_EQ_AT(errors.find(c.error) != std::string::npos, true, context + " errors: " + errors);
    else
        CHECK_EQ_AT(errors, std::string(), context);
    if (c.heard && !c.error)
        CHECK_EQ_AT(h.report.restarts, 1, context);
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_PROGRAMS)
        return skipped("test_core_models", "the emulated core's test programs were not built (arm-none-eabi-gcc)");
    const Case cases[] = {
        {"lpc1768", "lpc17xx_probe", {}, true, nullptr},
        {"lpc1768", "lpc17xx_probe_rom_clocks", {}, true, nullptr},
        // Built for 12 MHz on an 11.0592 MHz board: 8 % slow, and IAP told the wrong clock.
        {"lpc1768", "lpc17xx_probe", {"--crystal-khz", "11059"}, false, "IAP 51 told the clock is 100000 kHz"},
        {"lpc1768", "lpc17xx_probe_rom_clocks", {"--go-from-reset"}, false, nullptr},
        {"lpc1768", "lpc17xx_probe_cclk_div2", {}, false, "CCLKCFG 1 with PLL0 connected"},
        {"lpc1343", "lpc13xx_probe", {}, true, nullptr},
        {"lpc1114", "lpc11xx_probe", {}, true, nullptr},
        {"lpc1114", "lpc11xx_probe", {"--crystal-khz", "10000"}, false, "IAP 51 told the clock is 48000 kHz"},
        {"lpc1114", "lpc11xx_probe_pll_m_too_high", {}, false, "above the part's maximum"},
        {"lpc1857", "lpc18xx_probe", {}, true, nullptr},
        {"lpc1857", "lpc18xx_probe_usart3", {}, false, nullptr},
        {"lpc1857", "lpc18xx_probe_usart3", {"--isp-uart", "3"}, true, nullptr},
        {"lpc1857", "lpc18xx_probe_no_iap_init", {}, true, "IAP 50 called before IAP 49"},
    };
    for (const Case &c : cases)
        run(c);
    return result("test_core_models");
}
