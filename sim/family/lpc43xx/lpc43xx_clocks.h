// SPDX-License-Identifier: GPL-2.0-or-later
// LPC43xx clock generation unit (0x40050000) with the crystal oscillator, PLL1, the integer
// dividers and the base clocks, and the two clock control units (0x40051000, 0x40052000)
// with their branch clocks.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

class Lpc43xxCgu : public Peripheral {
public:
    static constexpr uint32_t kBase = 0x40050000;
    static constexpr uint32_t kSize = 0x1000;
    static constexpr uint32_t BASE_M4_CLK = 0x6C;
    static constexpr uint32_t BASE_USART0_CLK = 0x9C;
    static constexpr uint32_t BASE_USART3_CLK = 0xA8;

    // The base clock registers and their reset values come from the family's register table.
    Lpc43xxCgu(CoreServices &core, svd::Family family, uint32_t crystalHz, std::function<void()> clocksChanged);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

    // Output of a base clock register (0 when powered down or its source is not running).
    double baseClockHz(uint32_t offset) const;
    // Why the core clock is unusable, empty when it is fine.
    std::string coreClockProblem() const;

private:
    enum Reg : uint32_t { XTAL_OSC_CTRL = 0x18, PLL1_STAT = 0x40, PLL1_CTRL = 0x44, IDIVA = 0x48, IDIVE = 0x58 };
    double sourceHz(uint32_t clkSel, int depth = 0) const;
    double pll1Hz(int depth) const;
    double pll1FccoHz(int depth) const;
    bool pll1Locked() const;
    bool crystalRunning() const;
    bool isBaseClock(uint32_t offset) const { return baseClockReset.count(offset) != 0; }
    uint32_t baseClock(uint32_t offset) const;

    CoreServices &core;
    const uint32_t crystal;
    std::function<void()> clocksChanged;
    uint32_t xtalCtrl = 0x5;  // ENABLE=1 (powered down), HF
    uint64_t crystalReadyPs = UINT64_MAX;
    uint32_t pll1Ctrl = 0x01000003;  // IRC, BYPASS, PD
    uint64_t pll1LockPs = UINT64_MAX;
    std::map<uint32_t, uint32_t> baseClockReset;  // offset -> value after reset
    std::map<uint32_t, bool> baseClockWritable;
    RegisterFile regs;
};

class Lpc43xxCcu : public Peripheral {
public:
    static constexpr uint32_t kCcu1 = 0x40051000;
    static constexpr uint32_t kCcu2 = 0x40052000;
    static constexpr uint32_t kSize = 0x1000;

    explicit Lpc43xxCcu(std::function<void()> changed) : changed(std::move(changed)) {}
    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;
    // offset relative to this unit; branch clocks run from reset (RUN = 1).
    bool branchRunning(uint32_t cfgOffset) const { return regs.get(cfgOffset, 1) & 1; }

private:
    std::function<void()> changed;
    RegisterFile regs;
};

}  // namespace lpcsim
