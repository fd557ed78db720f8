// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/lpc11xx_syscon.h"

#include <cstdio>

namespace lpcsim {

namespace {
constexpr uint64_t kPllLockPs = SimClock::fromMicroseconds(100);
constexpr uint64_t kOscillatorStartPs = SimClock::fromMicroseconds(500);
constexpr uint32_t kSysOscPd = 1u << 5, kSysPllPd = 1u << 7, kIrcPd = 3u;

std::string mhz(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f MHz", hz / 1e6);
    return text;
}
}  // namespace

Lpc11xxSyscon::Lpc11xxSyscon(CoreServices &core, const Layout &layout, uint32_t crystalHz, uint32_t deviceId,
                             std::function<void()> clocksChanged)
    : core(core), layout(layout), crystal(crystalHz), deviceId(deviceId), clocksChanged(std::move(clocksChanged)),
      ahbClocks(layout.ahbClocksReset), pdRunCfg(layout.pdRunCfgReset)
{
}

void Lpc11xxSyscon::setIspState()
{
    mainSel = mainSelPending = 0;
    pllUen = mainUen = 1;  // the ROM's own updates left them at 1
    ahbDiv = 1;
    ahbClocks |= (1u << layout.uartClockBit) | (1u << layout.pinBlockBit);
    uartDiv = 1;
    if (layout.fractionalGenerator) {
        frgDiv = 0xFF;
        frgMult = 0;
    }
    memRemap = 0;
    if (memoryMapChanged)
        memoryMapChanged();
}

bool Lpc11xxSyscon::oscillatorRunning() const
{
    return core.clock().picoseconds >= oscReadyPs;
}

double Lpc11xxSyscon::pllInputHz() const
{
    switch (pllSource & 3) {
    case 0: return (pdRunCfg & kIrcPd) ? 0 : kIrcHz;
    case 1: return oscillatorRunning() ? crystal : 0;
    default: return 0;  // reserved / CLKIN not modelled
    }
}

bool Lpc11xxSyscon::pllLocked() const
{
    return !(pdRunCfg & kSysPllPd) && core.clock().picoseconds >= pllLockPs;
}

double Lpc11xxSyscon::pllOutputHz() const
{
    if (!pllLocked())
        return 0;
    return pllInputHz() * ((pllCtrl & 0x1F) + 1);
}

void Lpc11xxSyscon::restartLock()
{
    // Fout = M Fin; the CCO runs at 2 P Fout and must stay within 156-320 MHz.
    const double fcco = pllInputHz() * ((pllCtrl & 0x1F) + 1) * 2 * (1u << ((pllCtrl >> 5) & 3));
    const bool inRange = fcco >= 156e6 && fcco <= 320e6;
    if ((pdRunCfg & kSysPllPd) || pllInputHz() == 0 || !inRange) {
        pllLockPs = UINT64_MAX;
        if (!(pdRunCfg & kSysPllPd) && pllInputHz() > 0 && !inRange)
            core.note("system PLL cannot lock: Fcco " + mhz(fcco) + " is outside 156-320 MHz");
        return;
    }
    pllLockPs = core.clock().picoseconds + kPllLockPs;
}

double Lpc11xxSyscon::mainClockHz() const
{
    switch (mainSel & 3) {
    case 0: return (pdRunCfg & kIrcPd) ? 0 : kIrcHz;
    case 1: return pllInputHz();
    case 2: return 0;  // watchdog oscillator: not modelled
    default: return pllOutputHz();
    }
}

uint32_t Lpc11xxSyscon::systemClockHz() const
{
    if (ahbDiv == 0)
        return 0;
    return uint32_t(mainClockHz() / ahbDiv + 0.5);
}

double Lpc11xxSyscon::uartClockHz() const
{
    if (uartDiv == 0)
        return 0;
    double hz = mainClockHz() / uartDiv;
    // LPC8xx: U_PCLK = UARTCLKDIV output / (1 + MULT / (DIV + 1)); DIV must be 0xFF.
    if (layout.fractionalGenerator)
        hz /= 1.0 + double(frgMult) / (frgDiv + 1);
    return hz;
}

std::string Lpc11xxSyscon::clockProblem() const
{
    if (systemClockHz() != 0)
        return {};
    if (ahbDiv == 0)
        return "SYSAHBCLKDIV 0 stops the system clock";
    switch (mainSel & 3) {
    case 1: return "MAINCLKSEL selects the PLL input, which is not running (system oscillator off or starting)";
    case 2: return "MAINCLKSEL selects the watchdog oscillator, which is not modelled";
    case 3: return "MAINCLKSEL selects the system PLL output before the PLL locked";
    default: return "the IRC is powered down (PDRUNCFG)";
    }
}

bool Lpc11xxSyscon::read(uint32_t offset, uint32_t *value)
{
    switch (offset) {
    case SYSMEMREMAP: *value = memRemap; return true;
    case SYSPLLCTRL: *value = pllCtrl; return true;
    case SYSPLLSTAT: *value = pllLocked() ? 1 : 0; return true;
    case SYSPLLCLKSEL: *value = pllSourcePending; return true;
    case SYSPLLCLKUEN: *value = pllUen; return true;
    case MAINCLKSEL: *value = mainSelPending; return true;
    case MAINCLKUEN: *value = mainUen; return true;
    case SYSAHBCLKDIV: *value = ahbDiv; return true;
    case SYSAHBCLKCTRL: *value = ahbClocks; return true;
    case PDRUNCFG: *value = pdRunCfg; return true;
    case DEVICE_ID: *value = deviceId; return true;
    default: break;
    }
    if (offset == layout.uartClockDivider) {
        *value = uartDiv;
        return true;
    }
    if (layout.fractionalGenerator && (offset == UARTFRGDIV || offset == UARTFRGMULT)) {
        *value = offset == UARTFRGDIV ? frgDiv : frgMult;
        return true;
    }
    *value = regs.get(offset);
    return true;
}

bool Lpc11xxSyscon::write(uint32_t offset, uint32_t value)
{
    switch (offset) {
    case SYSMEMREMAP:
        if ((value & 3) == 3) {
            core.note("SYSMEMREMAP 3 (reserved) ignored");
            return true;
        }
        memRemap = value & 3;
        core.note("SYSMEMREMAP " + std::to_string(memRemap));
        if (memoryMapChanged)
            memoryMapChanged();
        return true;
    case SYSPLLCTRL:
        if ((value & 0x7F) != pllCtrl) {
            pllCtrl = value & 0x7F;
            restartLock();
        }
        break;
    case SYSPLLCLKSEL:
        pllSourcePending = value & 3;
        break;
    case SYSPLLCLKUEN:
        // A new source takes effect on a 0 then 1 write.
        if ((value & 1) && !pllUen && pllSource != pllSourcePending) {
            pllSource = pllSourcePending;
            restartLock();
        }
        pllUen = value & 1;
        break;
    case MAINCLKSEL:
        mainSelPending = value & 3;
        break;
    case MAINCLKUEN:
        if ((value & 1) && !mainUen && mainSel != mainSelPending) {
            mainSel = mainSelPending;
            core.note("main clock " + std::to_string(mainSel) + " (" + mhz(mainClockHz()) + ")");
        }
        mainUen = value & 1;
        break;
    case SYSAHBCLKDIV:
        ahbDiv = value & 0xFF;
        break;
    case SYSAHBCLKCTRL:
        ahbClocks = value;
        break;
    case SYSOSCCTRL:
        regs.set(offset, value);
        return true;
    case PDRUNCFG: {
        const uint32_t old = pdRunCfg;
        pdRunCfg = value & 0xFFFF;
        if ((old & kSysOscPd) && !(pdRunCfg & kSysOscPd))
            oscReadyPs = core.clock().picoseconds + kOscillatorStartPs;
        else if (pdRunCfg & kSysOscPd)
            oscReadyPs = UINT64_MAX;
        if ((old ^ pdRunCfg) & (kSysPllPd | kSysOscPd))
            restartLock();
        break;
    }
    case DEVICE_ID:
        return true;
    default:
        if (offset == layout.uartClockDivider) {
            uartDiv = value & 0xFF;
            break;
        }
        if (layout.fractionalGenerator && offset == UARTFRGDIV) {
            frgDiv = value & 0xFF;
            break;
        }
        if (layout.fractionalGenerator && offset == UARTFRGMULT) {
            frgMult = value & 0xFF;
            break;
        }
        regs.set(offset, value);
        return true;
    }
    if (clocksChanged)
        clocksChanged();
    return true;
}

bool Lpc11xxFlashControl::read(uint32_t offset, uint32_t *value)
{
    if (offset != 0x10)
        return false;
    *value = flashtim;
    return true;
}

bool Lpc11xxFlashControl::write(uint32_t offset, uint32_t value)
{
    if (offset != 0x10)
        return false;
    flashtim = value & 3;
    core.note("FLASHCFG " + std::to_string(flashtim));
    if (changed)
        changed();
    return true;
}

std::string Lpc11xxFlashControl::problem(uint32_t systemClockHz) const
{
    if (flashtim == 3)
        return "FLASHCFG FLASHTIM 3 (a reserved value)";
    // 1 clock up to 20 MHz, 2 up to 40 MHz, 3 up to the part's maximum (50 or 72 MHz).
    uint32_t needed = (systemClockHz + 19999999) / 20000000;
    if (needed > 3)
        needed = 3;
    if (flashtim + 1 >= needed)
        return {};
    return "FLASHCFG FLASHTIM " + std::to_string(flashtim) + " (" + std::to_string(flashtim + 1) +
           " system clocks) at " + mhz(systemClockHz) + ": it needs " + std::to_string(needed);
}

}  // namespace lpcsim
