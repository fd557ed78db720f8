// SPDX-License-Identifier: GPL-2.0-or-later
// An in-memory chip for the core's tests: RAM, flash with NXP's prepare/copy/erase/compare
// rules (enough of them to catch a program that skips a step), a scripted UART, and a record
// of everything the core reported.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/cpu/chip_bus.h"
#include "sim/cpu/cpu_session.h"

namespace lpcsim_test {

struct TestChip {
    lpcsim::CoreFamily family;  // LPC21xx unless a family sets its own
    uint32_t partId = 0x0402FF25;  // LPC2148
    uint32_t flashConfig = 0;
    std::vector<std::pair<uint32_t, uint32_t>> ram;    // base, size
    std::vector<std::pair<uint32_t, uint32_t>> flash;  // base, size (uniform sectors)
    uint32_t sectorSize = 4096;
    uint32_t externalFlashSize = 0;
    uint8_t externalFlashId = 0xD5;
    // RAM sizes not a multiple of the engine's page, so the core must map copies of them.
    bool oddSizedRam = false;
    uint32_t crystalHz = 12000000;
    uint32_t bootRomWindow = 0;  // bytes of the boot ROM at 0 in boot mode (LPC17xx/11xx/13xx)
    lpcsim::CoreSetup setup;

    static TestChip lpc2148();
    static TestChip lpc2378();
    static TestChip lpc2210();
    static TestChip lpc4357();
    static TestChip lpc1768();
    static TestChip lpc1343();
    static TestChip lpc1114();
    static TestChip lpc812();
    static TestChip lpc1857();
};

class TestBus : public lpcsim::ChipBus {
public:
    explicit TestBus(const TestChip &chip);
    ~TestBus() override;
    TestBus(const TestBus &) = delete;
    TestBus &operator=(const TestBus &) = delete;

    // Copies a program image into RAM; false when it does not fit.
    bool load(uint32_t address, const std::vector<uint8_t> &image);
    uint8_t *at(uint32_t address);  // RAM, flash or external flash byte, nullptr elsewhere
    uint32_t word(uint32_t address);
    void queueInput(const std::string &bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
    std::string allNotes() const;

    // ChipBus
    lpcsim::CoreFamily family() const override { return chip.family; }
    uint32_t partId() const override { return chip.partId; }
    uint32_t flashConfig() const override { return chip.flashConfig; }
    uint32_t crystalHz() const override { return chip.crystalHz; }
    lpcsim::CoreSetup coreSetup() const override { return chip.setup; }
    uint32_t bootRomWindowBytes() const override { return chip.bootRomWindow; }
    const uint8_t *testMark() const override { return mark; }
    std::vector<lpcsim::MemoryRegion> ram() override { return ramRegions; }
    std::vector<lpcsim::MemoryRegion> flash() override { return flashRegions; }
    uint32_t iapInit() override;
    uint32_t iapPrepare(uint32_t first, uint32_t last, uint32_t bank) override;
    uint32_t iapCopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t bytes, uint32_t cclkKHz) override;
    uint32_t iapErase(uint32_t first, uint32_t last, uint32_t cclkKHz, uint32_t bank) override;
    uint32_t iapBlankCheck(uint32_t first, uint32_t last, uint32_t bank, uint32_t *offset, uint32_t *contents) override;
    uint32_t iapCompare(uint32_t address1, uint32_t address2, uint32_t bytes, uint32_t *mismatchOffset) override;
    void coreClockChanged(uint32_t cclkHz) override { clocks.push_back(cclkHz); }
    lpcsim::MemoryRegion externalFlash() override { return external; }
    uint8_t externalFlashDeviceId() const override { return chip.externalFlashId; }
    bool uartReceive(uint8_t *byte) override;
    void uartTransmit(uint8_t byte) override
    {
        output.push_back(char(byte));
        sentAt.push_back(speeds.empty() ? 0 : speeds.back());
    }
    void uartLineSpeed(double baud) override { speeds.push_back(baud); }
    void restarted(const std::string &how) override { restarts.push_back(how); }
    void note(const std::string &event) override { notes.push_back(event); }
    void error(const std::string &text) override { errors.push_back(text); }

    uint8_t mark[4] = {0x11, 0x22, 0x33, 0x44};
    std::deque<uint8_t> input;
    std::string output;
    std::vector<double> speeds;
    std::vector<double> sentAt;  // the line speed when each output byte went out
    std::vector<uint32_t> clocks;
    std::vector<std::string> restarts, notes, errors;
    std::vector<uint32_t> copyClocks;  // cclk argument of each IAP 51
    bool initialised = false;

private:
    bool sectorRange(uint32_t first, uint32_t last, uint32_t bank, uint32_t *begin, uint32_t *end) const;
    bool inFlash(uint32_t address, uint32_t size) const;
    bool inRam(uint32_t address, uint32_t size) const;

    TestChip chip;
    struct Block {
        uint8_t *base = nullptr;  // the allocation
        uint8_t *data = nullptr;  // what the chip shows, page aligned unless misaligned on purpose
    };
    uint8_t *allocate(uint32_t size, uint8_t fill);
    std::vector<Block> blocks;
    std::vector<lpcsim::MemoryRegion> ramRegions, flashRegions;
    lpcsim::MemoryRegion external;
    std::vector<bool> prepared;  // per sector of the whole flash, bank 0 first
};

// Runs the session until it restarts, faults, or waits for input with no script left; each
// time it waits, the next input chunk is queued. Returns the final state.
lpcsim::RunState drive(lpcsim::CpuSession &session, TestBus &bus, std::vector<std::string> inputs,
                       int maxSlices = 2000, uint64_t slice = 200000);

// Reads a test program built at configure time; empty when the cross compiler was missing.
std::vector<uint8_t> targetImage(const std::string &name);

const char *stateName(lpcsim::RunState state);

}  // namespace lpcsim_test
