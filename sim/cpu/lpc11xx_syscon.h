// SPDX-License-Identifier: GPL-2.0-or-later
// System control of the LPC11xx, LPC13xx and LPC8xx (0x40048000): the 12 MHz IRC, the system
// oscillator, the system PLL with its lock, the main clock select and the clock-source update
// registers, the AHB clock divider and clock control, the UART clock divider (and on LPC8xx
// the UART fractional generator), power-down configuration and the device ID; and the flash
// controller's wait-state register FLASHCFG.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

class Lpc11xxSyscon : public Peripheral {
public:
    static constexpr uint32_t kBase = 0x40048000;
    static constexpr uint32_t kSize = 0x4000;
    static constexpr double kIrcHz = 12000000;

    struct Layout {
        uint32_t uartClockDivider = 0x098;  // UARTCLKDIV (0x094 on LPC8xx)
        unsigned uartClockBit = 12;         // SYSAHBCLKCTRL bit of the UART (14 on LPC8xx)
        unsigned pinBlockBit = 16;          // IOCON (LPC8xx: the switch matrix, bit 7)
        bool fractionalGenerator = false;   // UARTFRGDIV/UARTFRGMULT at 0x0F0/0x0F4 (LPC8xx)
        uint32_t ahbClocksReset = 0x85F;    // SYSAHBCLKCTRL after reset (LPC13xx 0x485F, LPC8xx 0x1F)
        uint32_t pdRunCfgReset = 0xEDF0;    // PDRUNCFG after reset (LPC13xx 0xFDF0): oscillators and PLL off
    };
    Lpc11xxSyscon(CoreServices &core, const Layout &layout, uint32_t crystalHz, uint32_t deviceId,
                  std::function<void()> clocksChanged);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

    uint32_t systemClockHz() const;
    double mainClockHz() const;
    // The UART's clock (after UARTCLKDIV and, on LPC8xx, the fractional generator); 0 when off.
    double uartClockHz() const;
    bool uartRegistersClocked() const { return ahbClocks & (1u << layout.uartClockBit); }
    bool pinBlockClocked() const { return ahbClocks & (1u << layout.pinBlockBit); }
    std::string clockProblem() const;

    // SYSMEMREMAP MAP: 0 boot ROM, 1 user RAM, 2 user flash at address 0 (reset value 2).
    uint32_t memoryMap() const { return memRemap; }
    void onMemoryMapChanged(std::function<void()> changed) { memoryMapChanged = std::move(changed); }

    // The boot ROM's state at "G": main clock on the IRC, UART and pin block clocked,
    // UARTCLKDIV 1 (LPC8xx: the fractional generator's divider at 0xFF, MULT 0), SYSMEMREMAP 0
    // (its ISP runs with the boot ROM at 0).
    void setIspState();
    void setFractionalMultiplier(uint32_t mult) { frgMult = mult & 0xFF; }

private:
    enum Reg : uint32_t {
        SYSMEMREMAP = 0x000, SYSPLLCTRL = 0x008, SYSPLLSTAT = 0x00C, SYSOSCCTRL = 0x020,
        SYSPLLCLKSEL = 0x040, SYSPLLCLKUEN = 0x044, MAINCLKSEL = 0x070, MAINCLKUEN = 0x074,
        SYSAHBCLKDIV = 0x078, SYSAHBCLKCTRL = 0x080, UARTFRGDIV = 0x0F0, UARTFRGMULT = 0x0F4,
        PDRUNCFG = 0x238, DEVICE_ID = 0x3F4,
    };
    double pllInputHz() const;
    double pllOutputHz() const;
    bool pllLocked() const;
    bool oscillatorRunning() const;
    void restartLock();

    CoreServices &core;
    const Layout layout;
    const uint32_t crystal;
    const uint32_t deviceId;
    std::function<void()> clocksChanged;
    std::function<void()> memoryMapChanged;

    uint32_t memRemap = 2;
    uint32_t pllCtrl = 0, pllSourcePending = 0, pllSource = 0, pllUen = 0;
    uint32_t mainSelPending = 0, mainSel = 0, mainUen = 0;
    uint32_t ahbDiv = 1, ahbClocks, uartDiv = 0, frgDiv = 0, frgMult = 0;
    uint32_t pdRunCfg;
    uint64_t pllLockPs = UINT64_MAX, oscReadyPs = UINT64_MAX;
    RegisterFile regs;
};

// The flash controller's FLASHCFG (wait states, bits 1:0): flash accesses take FLASHTIM + 1
// system clocks.
class Lpc11xxFlashControl : public Peripheral {
public:
    Lpc11xxFlashControl(CoreServices &core, uint32_t resetFlashtim, std::function<void()> changed)
        : core(core), flashtim(resetFlashtim), changed(std::move(changed))
    {
    }
    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;
    std::string problem(uint32_t systemClockHz) const;

private:
    CoreServices &core;
    uint32_t flashtim;
    std::function<void()> changed;
};

}  // namespace lpcsim
