// SPDX-License-Identifier: GPL-2.0-or-later
// The Cortex-M models run a test program per family (sim/family/*/targets/*_probe.c): it sets up the
// clock and the UART, greets, echoes, writes one block to flash through IAP, compares it and
// restarts. Each family also runs variants that skip or break one hardware step, a board
// whose crystal is not the one the program was built for, and the ROM's state at "G".
#include <cmath>

#include "check.h"
#include "sim/family/families.h"
#include "test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

constexpr double kBaud = 115200;

enum class Speed { Right, Wrong, NotSent };

struct Case {
    const char *image;
    TestChip chip;
    RunState state;
    Speed speed;              // the line speed the greeting went out at, against 115200
    uint32_t copyClockKHz;    // IAP 51's clock argument when the program gets that far
    const char *text;         // in the restart reason, the fault text, or the notes
    uint32_t compareStatus = 0;  // IAP 56's answer for the block just written
};

struct Family {
    uint32_t load;
    uint32_t mailbox;
    uint32_t flash;  // where the block goes
};

Family familyOf(const TestChip &chip)
{
    if (chip.family.machine == lpcsim::makeLpc18xxMachine)
        return {0x10000300, 0x10002000, 0x1A000000};
    if (chip.family.machine == lpcsim::makeLpc8xxMachine)
        return {0x10000300, 0x10000C00, 0x00000000};
    return {0x10000300, 0x10001000, 0x00000000};
}

bool speedRight(double baud) { return std::fabs(baud - kBaud) <= kBaud * 0.03; }

void run(const Case &c)
{
    context() = std::string(c.image) + " crystal " + std::to_string(c.chip.crystalHz) +
                (c.chip.setup.resetState ? " reset state" : "") + " isp uart " + std::to_string(c.chip.setup.ispUart);
    const Family f = familyOf(c.chip);
    TestBus bus(c.chip);
    const std::vector<uint8_t> image = targetImage(c.image);
    CHECK(!image.empty() && bus.load(f.load, image));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(f.load, true, &error));
    const RunState state = drive(session, bus, {"a"});
    CHECK_EQ(state, c.state);
    // No register access the chip's access rules forbid (sim/svd).
    for (const std::string &e : bus.errors)
        CHECK_EQ(e, std::string());
    if (c.speed == Speed::NotSent) {
        CHECK_EQ(bus.output, std::string());
    } else {
        CHECK_CONTAINS(bus.output, "hi\r\n");
        for (double s : bus.sentAt)
            CHECK_EQ(speedRight(s), c.speed == Speed::Right);
    }
    if (state == RunState::Restarted) {
        CHECK_EQ(bus.output, std::string("hi\r\nb"));
        CHECK(bus.restarts.size() == 1);
        if (!bus.restarts.empty())
            CHECK_CONTAINS(bus.restarts[0], c.text);
        CHECK_EQ(bus.word(f.mailbox + 4), 0u);
        CHECK_EQ(bus.word(f.mailbox + 8), c.chip.partId);
        CHECK_EQ(bus.word(f.mailbox + 12), 0u);
        CHECK_EQ(bus.word(f.mailbox + 16), 0u);
        CHECK_EQ(bus.word(f.mailbox + 20), c.compareStatus);
        CHECK_EQ(bus.word(f.mailbox + 24), 0x600D600Du);
        for (uint32_t i = 0; i < 64; ++i)
            CHECK_EQ(bus.word(f.flash + 4 * i), 0xA5000000u | i);
        CHECK(bus.copyClocks.size() == 1 && bus.copyClocks[0] == c.copyClockKHz);
    } else if (state == RunState::Faulted) {
        CHECK_CONTAINS(session.faultText(), c.text);
    } else {
        CHECK_CONTAINS(bus.allNotes(), c.text);
    }
}

TestChip with(TestChip chip, uint32_t crystalHz, bool resetState = false)
{
    chip.crystalHz = crystalHz;
    chip.setup.resetState = resetState;
    return chip;
}

TestChip ispUart(TestChip chip, unsigned usart)
{
    chip.setup.ispUart = usart;
    return chip;
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("arm-none-eabi-gcc missing: target programs not built\n");
        return 77;
    }
    const TestChip m17 = TestChip::lpc1768(), m13 = TestChip::lpc1343(), m11 = TestChip::lpc1114();
    const TestChip m8 = TestChip::lpc812(), m18 = TestChip::lpc1857();
    const uint32_t x12 = 12000000;
    const Case cases[] = {
        {"lpc17xx_probe", m17, RunState::Restarted, Speed::Right, 100000, "boot ROM's reset handler"},
        {"lpc17xx_probe", with(m17, x12, true), RunState::Restarted, Speed::Right, 100000, "reset handler"},
        // Built for 12 MHz, run with 11.0592 MHz: PLL0 still locks, the line speed is 8 % low.
        {"lpc17xx_probe", with(m17, 11059200), RunState::Restarted, Speed::Wrong, 100000, "reset handler"},
        {"lpc17xx_probe_rom_clocks", m17, RunState::Restarted, Speed::Right, 14750, "reset handler"},
        // From reset values, UART0 has no pins yet.
        {"lpc17xx_probe_rom_clocks", with(m17, x12, true), RunState::WaitingForInput, Speed::NotSent, 0,
         "UART0 transmit pin not selected"},
        {"lpc17xx_probe_no_lock_wait", m17, RunState::Restarted, Speed::Wrong, 100000, "reset handler"},
        {"lpc17xx_probe_no_flashcfg", m17, RunState::Faulted, Speed::Right, 0, "IAP 56 reads the flash with FLASHCFG"},
        {"lpc17xx_probe_cclk_div2", m17, RunState::Faulted, Speed::NotSent, 0, "CCLKCFG 1 with PLL0 connected"},
        // PCLKSEL0 after PLL0 is enabled does not take: UART0 stays on CCLK/4, the line at a quarter.
        {"lpc17xx_probe_late_pclksel", m17, RunState::Restarted, Speed::Wrong, 100000, "reset handler"},
        {"lpc17xx_probe_flashcfg_clobber", m17, RunState::Faulted, Speed::NotSent, 0, "bits 11:0"},
        // The flash is written, but with the ROM's map IAP 56 compares the boot ROM at 0.
        {"lpc17xx_probe_keep_boot_map", m17, RunState::Restarted, Speed::Right, 100000, "reset handler", 10},
        {"lpc13xx_probe_keep_boot_map", m13, RunState::Restarted, Speed::Right, 72000, "AIRCR", 10},
        {"lpc11xx_probe_keep_boot_map", m11, RunState::Restarted, Speed::Right, 48000, "AIRCR", 10},
        // From reset values SYSMEMREMAP already maps the flash.
        {"lpc11xx_probe_keep_boot_map", with(m11, x12, true), RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        {"lpc13xx_probe", m13, RunState::Restarted, Speed::Right, 72000, "AIRCR"},
        {"lpc13xx_probe", with(m13, 13000000), RunState::Faulted, Speed::NotSent, 0, "above the part's maximum"},
        {"lpc11xx_probe", m11, RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        {"lpc11xx_probe", with(m11, x12, true), RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        // 10 MHz instead of 12: the PLL gives 40 MHz, the UART 96154 baud.
        {"lpc11xx_probe", with(m11, 10000000), RunState::Restarted, Speed::Wrong, 48000, "AIRCR"},
        {"lpc11xx_probe_rom_clocks", m11, RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc11xx_probe_rom_clocks", with(m11, x12, true), RunState::Faulted, Speed::NotSent, 0,
         "register clock is off"},
        {"lpc11xx_probe_no_main_uen", m11, RunState::Restarted, Speed::Wrong, 48000, "AIRCR"},
        {"lpc11xx_probe_no_uart_clock", m11, RunState::Faulted, Speed::NotSent, 0, "register clock is off"},
        // The ROM routes the UART pins itself; from reset values they are GPIO.
        {"lpc11xx_probe_no_iocon", m11, RunState::Restarted, Speed::Right, 48000, "AIRCR"},
        {"lpc11xx_probe_no_iocon", with(m11, x12, true), RunState::WaitingForInput, Speed::NotSent, 0, "transmit pin not selected"},
        {"lpc11xx_probe_pll_m_too_high", m11, RunState::Faulted, Speed::NotSent, 0, "above the part's maximum"},
        {"lpc8xx_probe", m8, RunState::Restarted, Speed::Right, 24000, "AIRCR"},
        {"lpc8xx_probe_rom_clocks", m8, RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc8xx_probe_rom_clocks", with(m8, x12, true), RunState::Faulted, Speed::NotSent, 0,
         "register clock is off"},
        {"lpc8xx_probe_no_swm", m8, RunState::Restarted, Speed::Right, 24000, "AIRCR"},
        {"lpc8xx_probe_no_swm", with(m8, x12, true), RunState::WaitingForInput, Speed::NotSent, 0, "U0_TXD not assigned"},
        {"lpc8xx_probe_no_enable", m8, RunState::WaitingForInput, Speed::NotSent, 0, "not enabled"},
        {"lpc8xx_probe_flash_1clk", m8, RunState::Faulted, Speed::Right, 0, "IAP 56 reads the flash with FLASHCFG"},
        {"lpc18xx_probe", m18, RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc18xx_probe", with(m18, 10000000), RunState::Restarted, Speed::Wrong, 12000, "AIRCR"},
        // The loader answers on USART3 while the boot pins chose USART0: the host hears nothing.
        {"lpc18xx_probe_usart3", m18, RunState::WaitingForInput, Speed::NotSent, 0, "not the port the host is on"},
        {"lpc18xx_probe_usart3", ispUart(m18, 3), RunState::Restarted, Speed::Right, 12000, "AIRCR"},
        {"lpc18xx_probe_no_iap_init", m18, RunState::Faulted, Speed::Right, 0, "IAP 50 called before IAP 49"},
    };
    for (const Case &c : cases)
        run(c);
    return result();
}
