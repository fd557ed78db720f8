// SPDX-License-Identifier: GPL-2.0-or-later
// LPC21xx/22xx and LPC23xx/24xx system control block at 0xE01FC000: memory accelerator,
// memory map, PLL with its feed sequence and lock time, peripheral clock dividers, power
// control, and (LPC23xx) the clock source, CPU clock divider and main oscillator. The LPC17xx
// block at 0x400FC000 is the LPC23xx one with the flash accelerator (FLASHCFG) in place of
// the MAM and a one-bit MEMMAP (boot ROM or user flash at 0).
#pragma once
#include <cstdint>
#include <functional>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

class Lpc2xxxScb : public Peripheral {
public:
    static constexpr uint32_t kBase = 0xE01FC000;
    static constexpr uint32_t kSize = 0x4000;

    struct Listener {
        std::function<void()> clocksChanged;
        std::function<void(uint32_t)> memoryMapChanged;
    };
    enum class Kind { Lpc21xx, Lpc23xx, Lpc17xx };
    Lpc2xxxScb(CoreServices &core, Kind kind, uint32_t crystalHz, Listener listener);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

    uint32_t cclkHz() const;
    uint32_t uart0PclkHz() const;
    bool uart0Powered() const { return (pconp & (1u << 3)) != 0; }
    bool gpdmaPowered() const { return (pconp & (1u << 29)) != 0; }  // LPC17xx PCGPDMA
    uint32_t memoryMap() const { return memmap; }
    bool pllConnected() const { return pllConnectedNow; }
    // Why the core has no clock, empty when it has one.
    std::string clockProblem() const;
    // A CCLKCFG value the user manual forbids for the present PLL state, empty when none.
    std::string ruleProblem() const;
    // LPC17xx: FLASHCFG gives the flash too few CPU clocks for the core clock (empty: fine).
    std::string flashProblem() const;
    // LPC17xx: the boot ROM's clocks when it jumps to a "G" address: the 4 MHz IRC through
    // PLL0 (M 59, N 1: Fcco 472 MHz), CCLKCFG 31, so the core runs at 14.75 MHz.
    void setIspState();
    static constexpr uint32_t kIspCclkHz = 14750000;
    // LPC23xx/24xx of an early revision: the PLL does not lock with Fcco above this (0: the
    // user manual's 550 MHz).
    void setFccoLimit(double hz) { fccoLimitHz = hz; }

private:
    enum Reg : uint32_t {
        MAMCR = 0x000, FLASHCFG = 0x000, MAMTIM = 0x004, MEMMAP = 0x040, PLLCON = 0x080, PLLCFG = 0x084,
        PLLSTAT = 0x088, PLLFEED = 0x08C, PCON = 0x0C0, PCONP = 0x0C4, VPBDIV = 0x100,
        CCLKCFG = 0x104, CLKSRCSEL = 0x10C, SCS = 0x1A0, PCLKSEL0 = 0x1A8, PCLKSEL1 = 0x1AC,
    };
    void feed();
    bool locked() const;
    bool oscillatorRunning() const;
    double pllInputHz() const;
    double referenceHz() const;      // LPC23xx/17xx: the PLL input divided by N
    bool referenceInRange() const;   // LPC17xx: FREF within 100 kHz..20 MHz
    double fccoHz() const;
    bool fccoInRange() const;
    uint32_t pllMultiplier() const;
    double fccoLimitHz = 0;
    uint32_t pllStatus() const;
    void changed();

    CoreServices &core;
    const bool lpc23;  // the LPC23xx clock block (LPC23xx/24xx and LPC17xx)
    const bool lpc17;
    const uint32_t crystal;
    Listener listener;

    uint32_t mamcr = 0, mamtim = 7, memmap = 0;
    uint32_t flashcfg = 0x303A;  // FLASHTIM 3: 4 CPU clocks
    uint32_t pllconShadow = 0, pllcfgShadow = 0;
    uint32_t pllEnabled = 0, pllcfgActive = 0;
    bool pllConnectedNow = false;
    uint64_t lockAtPs = UINT64_MAX;
    uint64_t feedStartSerial = 0;
    bool feedStarted = false;
    uint32_t pcon = 0, pconp, vpbdiv = 0, cclkcfg = 0, clksrcsel = 0, scs = 0;
    uint64_t oscReadyAtPs = UINT64_MAX;
    uint32_t pclksel0 = 0, pclksel1 = 0;
};

}  // namespace lpcsim
