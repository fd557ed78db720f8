// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/lpc2xxx_scb.h"

#include <algorithm>
#include <cstdio>

namespace lpcsim {

namespace {
// Lock and start-up times are not given as exact figures by the user manuals; these are
// short enough for a polling loop and long enough that connecting without waiting fails.
constexpr uint64_t kPllLockPs = SimClock::fromMicroseconds(100);
constexpr uint64_t kOscillatorStartPs = SimClock::fromMicroseconds(500);
constexpr double kIrcHz = 4000000;  // LPC23xx internal RC oscillator
constexpr double kRtcHz = 32768;

std::string mhz(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f MHz", hz / 1e6);
    return text;
}
}  // namespace

Lpc2xxxScb::Lpc2xxxScb(CoreServices &core, Kind kind, uint32_t crystalHz, Listener listener)
    : core(core), lpc23(kind != Kind::Lpc21xx), lpc17(kind == Kind::Lpc17xx), crystal(crystalHz),
      listener(std::move(listener)), pconp(lpc23 ? 0x042887DE : 0x001817BE)
{
}

void Lpc2xxxScb::setIspState()
{
    if (!lpc17)
        return;
    clksrcsel = 0;
    pllcfgShadow = pllcfgActive = 58;  // MSEL 58 (M 59), NSEL 0 (N 1)
    pllconShadow = 3;
    pllEnabled = 1;
    pllConnectedNow = true;
    lockAtPs = 0;
    cclkcfg = 31;
    memmap = 0;  // the ROM's own vectors at 0
}

std::string Lpc2xxxScb::ruleProblem() const
{
    // UM10211 CCLKCFG: only 0 and odd values may be used.
    if (lpc23 && !lpc17 && cclkcfg != 0 && (cclkcfg & 1) == 0)
        return "CCLKCFG " + std::to_string(cclkcfg) + " (only 0 and odd values may be used)";
    // UM10360 CCLKCFG: dividing PLL0's output by 1 or 2 is not allowed while PLL0 is
    // connected, since the CPU clock would always exceed its maximum.
    if (lpc17 && pllConnectedNow && cclkcfg < 2)
        return "CCLKCFG " + std::to_string(cclkcfg) + " with PLL0 connected (CCLKSEL 0 and 1 are not allowed then)";
    return {};
}

std::string Lpc2xxxScb::flashProblem() const
{
    if (!lpc17) {
        // MAMTIM: flash fetches take MAMTIM CPU clocks, one per 20 MHz (UM10139, UM10211).
        const uint32_t cclk = cclkHz();
        const uint32_t needed = std::max<uint32_t>((cclk + 19999999) / 20000000, 1);
        if (mamtim == 0)
            return "MAMTIM 0 (a reserved value)";
        if (mamtim >= needed)
            return {};
        return "MAMTIM " + std::to_string(mamtim) + " at " + mhz(cclk) + ": it needs " + std::to_string(needed) +
               " CPU clocks";
    }
    const uint32_t flashtim = (flashcfg >> 12) & 0xF;
    if (flashtim > 5)
        return "FLASHCFG FLASHTIM " + std::to_string(flashtim) + " (a reserved value)";
    // 1 CPU clock up to 20 MHz, one more for every further 20 MHz; 6 clocks are always safe.
    const uint32_t cclk = cclkHz();
    const uint32_t needed = cclk <= 100000000 ? (cclk + 19999999) / 20000000 : 6;
    if (flashtim + 1 >= std::max<uint32_t>(needed, 1))
        return {};
    return "FLASHCFG FLASHTIM " + std::to_string(flashtim) + " (" + std::to_string(flashtim + 1) +
           " CPU clocks) at " + mhz(cclk) + ": it needs " + std::to_string(needed) + " clocks";
}

bool Lpc2xxxScb::oscillatorRunning() const
{
    // The LPC21xx oscillator runs from reset; the LPC23xx main oscillator needs SCS.OSCEN.
    return !lpc23 || core.clock().picoseconds >= oscReadyAtPs;
}

double Lpc2xxxScb::pllInputHz() const
{
    if (!lpc23)
        return crystal;
    switch (clksrcsel & 3) {
    case 0: return kIrcHz;
    case 1: return oscillatorRunning() ? crystal : 0;
    case 2: return kRtcHz;
    default: return 0;
    }
}

uint32_t Lpc2xxxScb::pllMultiplier() const
{
    return lpc23 ? (pllcfgActive & 0x7FFF) + 1 : (pllcfgActive & 0x1F) + 1;
}

double Lpc2xxxScb::fccoHz() const
{
    const double in = pllInputHz();
    if (lpc23) {
        const uint32_t n = ((pllcfgActive >> 16) & 0xFF) + 1;
        return 2.0 * pllMultiplier() * in / n;  // Fcco = 2 M Fin / N
    }
    const uint32_t p = 1u << ((pllcfgActive >> 5) & 3);
    return in * pllMultiplier() * 2 * p;  // Fcco = cclk 2 P
}

bool Lpc2xxxScb::fccoInRange() const
{
    const double f = fccoHz();
    return lpc23 ? (f >= 275e6 && f <= (fccoLimitHz > 0 ? fccoLimitHz : 550e6)) : (f >= 156e6 && f <= 320e6);
}

double Lpc2xxxScb::referenceHz() const
{
    return pllInputHz() / (((pllcfgActive >> 16) & 0xFF) + 1);
}

bool Lpc2xxxScb::referenceInRange() const
{
    // UM10360 4.5.13: PLOCK0 may not become stable when FREF is below 100 kHz or above 20 MHz.
    if (!lpc17)
        return true;
    const double fref = referenceHz();
    return fref >= 100e3 && fref <= 20e6;
}

bool Lpc2xxxScb::locked() const
{
    return (pllEnabled & 1) && core.clock().picoseconds >= lockAtPs;
}

uint32_t Lpc2xxxScb::cclkHz() const
{
    double hz;
    if (lpc23)
        hz = (pllConnectedNow ? fccoHz() : pllInputHz()) / ((cclkcfg & 0xFF) + 1);
    else
        hz = pllConnectedNow ? crystal * double(pllMultiplier()) : crystal;
    return uint32_t(hz + 0.5);
}

std::string Lpc2xxxScb::clockProblem() const
{
    if (cclkHz() != 0)
        return {};
    if (lpc23 && (clksrcsel & 3) == 1)
        return "the core clock source is the main oscillator, which is not running (SCS.OSCEN/OSCSTAT)";
    return "the core clock is stopped (CLKSRCSEL " + hex32(clksrcsel) + ")";
}

uint32_t Lpc2xxxScb::uart0PclkHz() const
{
    const uint32_t cclk = cclkHz();
    if (lpc23) {
        switch ((pclksel0 >> 6) & 3) {
        case 0: return cclk / 4;
        case 1: return cclk;
        case 2: return cclk / 2;
        default: return cclk / 8;
        }
    }
    switch (vpbdiv & 3) {
    case 0: return cclk / 4;
    case 1: return cclk;
    default: return cclk / 2;
    }
}

uint32_t Lpc2xxxScb::pllStatus() const
{
    const uint32_t e = pllEnabled & 1, c = pllConnectedNow ? 1 : 0, l = locked() ? 1 : 0;
    if (lpc23)
        return (pllcfgActive & 0x00FF7FFF) | (e << 24) | (c << 25) | (l << 26);
    return (pllcfgActive & 0x7F) | (e << 8) | (c << 9) | (l << 10);
}

void Lpc2xxxScb::feed()
{
    const bool wasEnabled = pllEnabled & 1;
    const bool configChanged = pllcfgShadow != pllcfgActive;
    pllcfgActive = pllcfgShadow;
    pllEnabled = pllconShadow & 1;
    const bool wantConnect = (pllconShadow & 3) == 3;

    if (!pllEnabled) {
        lockAtPs = UINT64_MAX;
    } else if (!wasEnabled || configChanged) {
        if (pllConnectedNow && configChanged)
            core.note("PLL reconfigured while connected: disconnected until it locks again");
        pllConnectedNow = false;
        const bool canLock = fccoInRange() && referenceInRange() && pllInputHz() > 0;
        lockAtPs = canLock ? core.clock().picoseconds + kPllLockPs : UINT64_MAX;
        if (!fccoInRange())
            core.note("PLL cannot lock: Fcco " + mhz(fccoHz()) + " is outside the allowed range");
        else if (!referenceInRange())
            core.note("PLL0 does not lock: FREF (input / N) " + mhz(referenceHz()) + " is outside 0.1-20 MHz");
    }
    // The PLL becomes the clock source only when it is enabled, connected and already
    // locked at the time of the feed (UM10139 PLLCON.PLLC; UM10211 PLL0CON.PLLC0).
    if (!wantConnect) {
        pllConnectedNow = false;
    } else if (!pllConnectedNow) {
        if (locked())
            pllConnectedNow = true;
        else
            core.note("PLL connect fed before lock: the PLL stays disconnected");
    }
    core.note("PLL feed: PLLCON " + hex32(pllconShadow) + " PLLCFG " + hex32(pllcfgActive) +
              (pllConnectedNow ? ", connected" : ""));
    changed();
}

void Lpc2xxxScb::changed()
{
    if (listener.clocksChanged)
        listener.clocksChanged();
}

bool Lpc2xxxScb::read(uint32_t offset, uint32_t *value)
{
    if (lpc17 && (offset == FLASHCFG || offset == MAMTIM)) {
        if (offset != FLASHCFG)
            return false;
        *value = flashcfg;
        return true;
    }
    switch (offset) {
    case MAMCR: *value = mamcr; return true;
    case MAMTIM: *value = mamtim; return true;
    case MEMMAP: *value = memmap; return true;
    case PLLCON: *value = pllconShadow; return true;
    case PLLCFG: *value = pllcfgShadow; return true;
    case PLLSTAT: *value = pllStatus(); return true;
    case PCON: *value = pcon; return true;
    case PCONP: *value = pconp; return true;
    default: break;
    }
    if (!lpc23 && offset == VPBDIV) {
        *value = vpbdiv;
        return true;
    }
    if (lpc23) {
        switch (offset) {
        case CCLKCFG: *value = cclkcfg; return true;
        case CLKSRCSEL: *value = clksrcsel; return true;
        case SCS: *value = (scs & ~0x40u) | (core.clock().picoseconds >= oscReadyAtPs ? 0x40u : 0u); return true;
        case PCLKSEL0: *value = pclksel0; return true;
        case PCLKSEL1: *value = pclksel1; return true;
        default: break;
        }
    }
    return false;
}

bool Lpc2xxxScb::write(uint32_t offset, uint32_t value)
{
    if (offset != PLLFEED)
        feedStarted = false;
    if (lpc17 && (offset == FLASHCFG || offset == MAMTIM)) {
        if (offset != FLASHCFG)
            return false;
        // UM10360 Table 49: bits 11:0 must be written back exactly as read.
        if ((value ^ flashcfg) & 0x0FFF) {
            core.stop(RunState::Faulted, "FLASHCFG " + hex32(value) + " changes bits 11:0 (" +
                                             hex32(flashcfg & 0x0FFF) + "), which must be written back as read");
            return true;
        }
        flashcfg = value & 0xFFFF;
        core.note("FLASHCFG " + hex32(flashcfg));
        changed();
        return true;
    }
    switch (offset) {
    case MAMCR:
        mamcr = value & 3;
        return true;
    case MAMTIM:
        if (mamcr != 0)
            core.note("MAMTIM changed while the MAM is on (MAMCR=" + std::to_string(mamcr) + ")");
        mamtim = value & 7;
        changed();
        return true;
    case MEMMAP:
        // LPC17xx (UM10360 MEMMAP): bit 0 only, 0 boot ROM at 0, 1 user flash.
        memmap = value & (lpc17 ? 1 : 3);
        core.note("MEMMAP " + std::to_string(memmap));
        if (listener.memoryMapChanged)
            listener.memoryMapChanged(memmap);
        return true;
    case PLLCON:
        pllconShadow = value & 3;
        return true;
    case PLLCFG:
        pllcfgShadow = lpc23 ? value & 0x00FF7FFF : value & 0x7F;
        return true;
    case PLLFEED: {
        // 0xAA then 0x55 on two consecutive bus cycles; anything else voids the sequence.
        const uint64_t serial = core.busAccessSerial();
        if ((value & 0xFF) == 0xAA) {
            feedStarted = true;
            feedStartSerial = serial;
        } else if ((value & 0xFF) == 0x55 && feedStarted && serial == feedStartSerial + 1) {
            feedStarted = false;
            feed();
        } else {
            feedStarted = false;
            core.note("invalid PLL feed sequence ignored");
        }
        return true;
    }
    case PCON:
        pcon = value;
        if (value & 3)
            core.note("PCON " + hex32(value) + ": idle/power-down requested, ignored");
        return true;
    case PCONP:
        pconp = value;
        changed();
        return true;
    default:
        break;
    }
    if (!lpc23 && offset == VPBDIV) {
        if ((value & 3) != 3)  // 3 is reserved: the previous setting stays
            vpbdiv = value & 3;
        changed();
        return true;
    }
    if (!lpc23)
        return false;
    switch (offset) {
    case CCLKCFG:
        cclkcfg = value & 0xFF;
        changed();
        return true;
    case CLKSRCSEL:
        if (pllConnectedNow) {
            core.note("CLKSRCSEL changed while the PLL is connected: ignored");
            return true;
        }
        clksrcsel = value & 3;
        changed();
        return true;
    case SCS:
        if ((value & 0x20) && !(scs & 0x20))
            oscReadyAtPs = core.clock().picoseconds + kOscillatorStartPs;
        else if (!(value & 0x20))
            oscReadyAtPs = UINT64_MAX;
        scs = value & 0x3F;
        changed();
        return true;
    case PCLKSEL0:
    case PCLKSEL1:
        // ES_LPC176x PCLKSELx.1: PCLKSEL0/1 take effect only when written before PLL0 is
        // enabled and connected.
        if (lpc17 && ((pllEnabled & 1) || pllConnectedNow)) {
            core.note(std::string(offset == PCLKSEL0 ? "PCLKSEL0" : "PCLKSEL1") + " " + hex32(value) +
                      " written while PLL0 is enabled or connected: no effect");
            return true;
        }
        (offset == PCLKSEL0 ? pclksel0 : pclksel1) = value;
        changed();
        return true;
    default:
        return false;
    }
}

}  // namespace lpcsim
