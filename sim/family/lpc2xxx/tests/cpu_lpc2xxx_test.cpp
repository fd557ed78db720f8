// SPDX-License-Identifier: GPL-2.0-or-later
// ARM7 programs built from targets/ run on the emulated LPC2xxx core: clocks, UART, IAP,
// test mark, memory map and restart, each variant leaving out one step the hardware needs.
#include <cmath>
#include <cstring>

#include "sim/cpu/tests/check.h"
#include "sim/cpu/tests/test_bus.h"

using namespace lpcsim_test;
using lpcsim::CpuSession;
using lpcsim::RunState;

namespace {

constexpr uint32_t kLoad = 0x40000300;
constexpr uint32_t kMailbox = 0x40001000;

bool near(double a, double b)
{
    return std::fabs(a - b) < 0.01;
}

bool contains(const std::vector<uint32_t> &values, uint32_t v)
{
    for (uint32_t x : values)
        if (x == v)
            return true;
    return false;
}

RunState runImage(TestBus &bus, const char *image, std::vector<std::string> input, std::string *fault)
{
    CHECK(bus.load(kLoad, targetImage(image)));
    CpuSession session(bus);
    std::string error;
    CHECK(session.start(kLoad, false, &error));
    const RunState state = drive(session, bus, input);
    *fault = session.faultText();
    return state;
}

// The whole LPC214x-style run, on page-sized and on odd-sized RAM.
void lpc214xRunsLikeTheLoader(bool oddSizedRam)
{
    context() = oddSizedRam ? "lpc214x_probe, odd-sized RAM" : "lpc214x_probe";
    TestChip chip = TestChip::lpc2148();
    chip.oddSizedRam = oddSizedRam;
    TestBus bus(chip);
    std::string fault;
    const RunState state = runImage(bus, "lpc214x_probe", {"a"}, &fault);
    CHECK_EQ(state, RunState::Restarted);
    CHECK_EQ(fault, std::string());
    CHECK_EQ(bus.output, std::string("hello\r\nbbye\r\n"));
    CHECK(contains(bus.clocks, 60000000));
    // Every byte left at 60 MHz PCLK / (16 x 32).
    for (double s : bus.sentAt)
        CHECK(near(s, 117187.5));
    CHECK_EQ(bus.clocks.back(), 12000000u);  // the PLL is off again before the jump to 0
    CHECK(bus.copyClocks.size() == 3 && bus.copyClocks[0] == 60000);

    CHECK_EQ(bus.word(kMailbox + 0), 0u);           // IAP 54
    CHECK_EQ(bus.word(kMailbox + 4), 0x0402FF25u);  // part ID
    CHECK_EQ(bus.word(kMailbox + 8), 0u);           // prepare
    CHECK_EQ(bus.word(kMailbox + 12), 0u);          // copy to 0x1000
    CHECK_EQ(bus.word(kMailbox + 16), 0u);          // compare
    CHECK_EQ(bus.word(kMailbox + 20), 0u);          // copy to 0
    CHECK_EQ(bus.word(kMailbox + 24), 10u);         // compare at 0 sees the boot block (MEMMAP=0)
    CHECK_EQ(bus.word(kMailbox + 28), 0u);          // first mismatch at offset 0
    CHECK_EQ(bus.word(kMailbox + 32), 0u);          // MEMMAP=1: user flash at 0 compares equal
    CHECK_EQ(bus.word(kMailbox + 36), 0x44332211u); // test mark bytes 11 22 33 44
    CHECK_EQ(bus.word(kMailbox + 40), 9u);          // copy without a new prepare
    for (uint32_t i = 0; i < 64; ++i)
        CHECK_EQ(bus.word(0x1000 + 4 * i), i * 0x01010101u + 0x03050709u);
    CHECK(bus.restarts.size() == 1 && bus.restarts[0].find("MEMMAP=0") != std::string::npos);
}

struct Variant {
    const char *image;
    RunState state;
    double greetingSpeed;  // line speed when "hello" went out; 0: not checked
    const char *fault;     // in the fault text, or nullptr
    const char *note;      // in the notes, or nullptr
    bool pllClock;         // the core reached 60 MHz
};

void lpc214xVariantsFailAsTheChipWould()
{
    const double crystalSpeed = 12e6 / (16 * 32);  // the PLL never became the clock
    const Variant variants[] = {
        // Without a valid feed the PLL never starts, so the lock wait spins for ever.
        {"lpc214x_probe_no_feed", RunState::Faulted, 0, "run away", nullptr, false},
        {"lpc214x_probe_bad_feed", RunState::Faulted, 0, "run away", "invalid PLL feed", false},
        {"lpc214x_probe_no_lock_wait", RunState::Restarted, crystalSpeed, nullptr, "connect fed before lock", false},
        {"lpc214x_probe_no_pinsel", RunState::WaitingForInput, 0, nullptr, "transmit pin not selected", true},
        // The divisor writes land in THR and IER: a stray 0x20 goes out, the divisor stays 1.
        {"lpc214x_probe_no_dlab", RunState::Restarted, 60e6 / 16, nullptr, nullptr, true},
        {"lpc214x_probe_keep_memmap", RunState::Faulted, 0, "MEMMAP=1", nullptr, true},
        // IAP 56 reads the flash with too few MAM fetch cycles for 60 MHz.
        {"lpc214x_probe_mamtim_2", RunState::Faulted, 0, "reads the flash with MAMTIM 2", nullptr, true},
    };
    for (const Variant &v : variants) {
        context() = v.image;
        TestBus bus(TestChip::lpc2148());
        std::string fault;
        const RunState state = runImage(bus, v.image, {"a"}, &fault);
        CHECK_EQ(state, v.state);
        if (v.greetingSpeed != 0) {
            const size_t h = bus.output.find("hello");
            CHECK(h != std::string::npos && near(bus.sentAt[h], v.greetingSpeed));
        }
        CHECK_EQ(contains(bus.clocks, 60000000), v.pllClock);
        if (v.fault)
            CHECK_CONTAINS(fault, v.fault);
        if (v.note)
            CHECK_CONTAINS(bus.allNotes(), v.note);
    }
    // A program that forgets the pin select sends nothing and never hears the host.
    context() = "lpc214x_probe_no_pinsel output";
    TestBus bus(TestChip::lpc2148());
    std::string fault;
    runImage(bus, "lpc214x_probe_no_pinsel", {"a"}, &fault);
    CHECK_EQ(bus.output, std::string());
    CHECK_CONTAINS(bus.allNotes(), "receive pin not selected");
}

void lpc23xxPllFromTheMainOscillator()
{
    context() = "lpc23xx_pll";
    TestBus bus(TestChip::lpc2378());
    std::string fault;
    CHECK_EQ(runImage(bus, "lpc23xx_pll", {}, &fault), RunState::Restarted);
    CHECK_EQ(bus.output, std::string("23xx\r\n"));
    CHECK(contains(bus.clocks, 72000000));
    for (double s : bus.sentAt)
        CHECK(near(s, 72e6 / (16 * 39)));
    CHECK_EQ(bus.word(kMailbox + 4), 0x1700FD25u);

    context() = "lpc23xx_pll_no_osc_wait";
    TestBus early(TestChip::lpc2378());
    CHECK_EQ(runImage(early, "lpc23xx_pll_no_osc_wait", {}, &fault), RunState::Faulted);
    CHECK_CONTAINS(fault, "main oscillator");

    context() = "lpc23xx_pll_even_cclkcfg";
    TestBus even(TestChip::lpc2378());
    CHECK_EQ(runImage(even, "lpc23xx_pll_even_cclkcfg", {}, &fault), RunState::Faulted);
    CHECK_CONTAINS(fault, "CCLKCFG 4");
}

void sst39vfOnTheExternalBus()
{
    context() = "sst39vf_probe";
    TestBus bus(TestChip::lpc2210());
    std::memset(bus.at(0x80000000), 0x12, 128 * 1024);
    std::string fault;
    CHECK_EQ(runImage(bus, "sst39vf_probe", {}, &fault), RunState::Restarted);
    CHECK_EQ(bus.word(kMailbox + 0), 0xBFu);  // maker
    CHECK_EQ(bus.word(kMailbox + 4), 0xD5u);  // SST39VF010
    CHECK_EQ(bus.word(kMailbox + 8), 0x12u);  // data again after the ID exit
    CHECK(bus.word(kMailbox + 12) >= 3);      // the chip erase kept the toggle bit busy
    CHECK_EQ(bus.word(kMailbox + 16), 0xFFu); // erased
    CHECK_EQ(std::string(reinterpret_cast<char *>(bus.at(0x80000100)), 4), std::string("SST!"));
    CHECK_EQ(bus.word(kMailbox + 20) & 0x80, 0x80u);  // DQ7 = NOT bit 7 of 0x5A while busy
    CHECK_EQ(bus.word(kMailbox + 24), 0x5Au);
    CHECK_EQ(bus.word(kMailbox + 28), 0x00FFFFu);     // sector 0x1000 erased, 0x2000 not
    CHECK_EQ(bus.word(kMailbox + 32), 0x00u);         // programming cannot set bits
    CHECK_CONTAINS(bus.allNotes(), "cannot set bits");

    context() = "sst39vf_probe_bus16";
    TestBus wide(TestChip::lpc2210());
    CHECK_EQ(runImage(wide, "sst39vf_probe_bus16", {}, &fault), RunState::Restarted);
    CHECK(wide.word(kMailbox + 0) != 0xBFu);
    CHECK_CONTAINS(wide.allNotes(), "the flash is x8");
}

}  // namespace

int main()
{
    if (!LPCSIM_HAVE_TARGETS) {
        std::printf("arm-none-eabi-gcc missing: target programs not built\n");
        return 77;
    }
    lpc214xRunsLikeTheLoader(false);
    lpc214xRunsLikeTheLoader(true);
    lpc214xVariantsFailAsTheChipWould();
    lpc23xxPllFromTheMainOscillator();
    sst39vfOnTheExternalBus();
    return result();
}
