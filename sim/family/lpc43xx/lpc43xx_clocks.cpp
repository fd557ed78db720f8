// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/family/lpc43xx/lpc43xx_clocks.h"

#include <cstdio>
#include <cstring>

namespace lpcsim {

namespace {
// Derives clock frequencies from the register values a simulated program writes. Nothing is cached
// as a frequency: a query starts at a base clock and walks back through dividers and PLL1 to an
// oscillator, and a source that is off or not ready yields 0 Hz. Crystal start and PLL1 lock are
// kept as the simulated time at which they become ready. Stored writes end in a callback so that
// the owner can react to the new clocks. The branch clock registers at the end are plain storage
// with a status view.
constexpr double kIrcHz = 12000000;
constexpr double kRtcHz = 32768;
constexpr uint64_t kPllLockPs = SimClock::fromMicroseconds(100);
constexpr uint64_t kCrystalStartPs = SimClock::fromMicroseconds(250);
constexpr uint32_t kClkSelIrc = 0x01, kClkSelCrystal = 0x06, kClkSelPll1 = 0x09, kClkSelIdivA = 0x0C;

uint32_t clkSel(uint32_t reg) { return (reg >> 24) & 0x1F; }

std::string mhz(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f MHz", hz / 1e6);
    return text;
}
}  // namespace

Lpc43xxCgu::Lpc43xxCgu(CoreServices &core, svd::Family family, uint32_t crystalHz,
                       std::function<void()> clocksChanged)
    : core(core), crystal(crystalHz), clocksChanged(std::move(clocksChanged))
{
    // Takes the reset value and write permission of each base clock from the register table, keyed
    // by offset within the unit.
    for (const svd::Register &r : svd::kRegisters) {
        if (r.family != family || std::strcmp(r.peripheral, "CGU") != 0 || std::strncmp(r.name, "BASE_", 5) != 0)
            continue;
        baseClockReset[r.address - kBase] = r.reset;
        baseClockWritable[r.address - kBase] = (r.access & svd::W) != 0;
    }
}

uint32_t Lpc43xxCgu::baseClock(uint32_t offset) const
{
    // A register not written yet reads as its reset value. The fallback 0x01000000 selects the IRC
    // and leaves bit 0, power-down, clear.
    auto it = baseClockReset.find(offset);
    return regs.get(offset, it == baseClockReset.end() ? 0x01000000 : it->second);
}

bool Lpc43xxCgu::crystalRunning() const
{
    // While the oscillator is disabled, write() holds the ready time at UINT64_MAX, so this one
    // comparison covers off, starting and running.
    return core.clock().picoseconds >= crystalReadyPs;
}

bool Lpc43xxCgu::pll1Locked() const
{
    return core.clock().picoseconds >= pll1LockPs;
}

double Lpc43xxCgu::pll1FccoHz(int depth) const
{
    const double in = sourceHz(clkSel(pll1Ctrl), depth + 1);
    // Both fields hold the value minus one. Fields 16 and 0 give M = 17 and N = 1, so 12 MHz in
    // with DIRECT set makes Fcco 204 MHz.
    const uint32_t m = ((pll1Ctrl >> 16) & 0xFF) + 1, n = ((pll1Ctrl >> 12) & 3) + 1;
    const uint32_t twoP = 2u << ((pll1Ctrl >> 8) & 3);
    const bool direct = pll1Ctrl & (1u << 7), fbsel = pll1Ctrl & (1u << 6);
    // UM10503 PLL1 modes: feedback from the CCO gives Fcco = M Fin / N; integer mode feeds
    // back the output, so Fcco = 2P M Fin / N unless the post-divider is bypassed (DIRECT).
    if (fbsel && !direct)
        return m * in / n * twoP;
    return m * in / n;
}

double Lpc43xxCgu::pll1Hz(int depth) const
{
    if (pll1Ctrl & 1)
        return 0;  // powered down
    const double in = sourceHz(clkSel(pll1Ctrl), depth + 1);
    // Bypass passes the input through without needing lock, so it is tested before the lock time.
    if (pll1Ctrl & 2)
        return in;  // bypass
    if (!pll1Locked())
        return 0;
    const uint32_t twoP = 2u << ((pll1Ctrl >> 8) & 3);
    const double fcco = pll1FccoHz(depth);
    // In integer mode this division cancels the twoP factor in Fcco: 12 MHz with M = 8, N = 1 and
    // 2P = 2 gives Fcco 192 MHz and 96 MHz out.
    return (pll1Ctrl & (1u << 7)) ? fcco : fcco / twoP;
}

double Lpc43xxCgu::sourceHz(uint32_t sel, int depth) const
{
    // PLL1 and the dividers can select each other, so each hop raises depth and this limit ends
    // the recursion.
    if (depth > 4)
        return 0;  // dividers feeding each other in a loop
    switch (sel) {
    case 0x00: return kRtcHz;
    case kClkSelIrc: return kIrcHz;
    case kClkSelCrystal: return crystalRunning() ? crystal : 0;
    case kClkSelPll1: return pll1Hz(depth);
    default: break;
    }
    // Selectors 0x0C to 0x10 are the five dividers, whose registers lie 4 bytes apart in the same
    // order.
    if (sel >= kClkSelIdivA && sel <= kClkSelIdivA + 4) {
        const uint32_t index = sel - kClkSelIdivA;
        const uint32_t reg = regs.get(IDIVA + 4 * index, 0x01000000);
        if (reg & 1)
            return 0;
        static const uint32_t widths[] = {2, 4, 4, 4, 8};  // IDIVA 2 bits, B..D 4, E 8
        // The field holds the divisor minus one: 7 in IDIVB divides by 8, while IDIVA's two bits
        // reach at most 4.
        const uint32_t divide = ((reg >> 2) & ((1u << widths[index]) - 1)) + 1;
        return sourceHz(clkSel(reg), depth + 1) / divide;
    }
    return 0;  // USB/audio PLLs, Ethernet and GP_CLKIN are not modelled
}

double Lpc43xxCgu::baseClockHz(uint32_t offset) const
{
    const uint32_t reg = baseClock(offset);
    if (reg & 1)
        return 0;
    return sourceHz(clkSel(reg));
}

std::string Lpc43xxCgu::coreClockProblem() const
{
    const uint32_t reg = baseClock(BASE_M4_CLK);
    if (baseClockHz(BASE_M4_CLK) > 0)
        return {};
    if (clkSel(reg) == kClkSelPll1 && !(pll1Ctrl & 3))
        return "BASE_M4_CLK switched to PLL1 before PLL1 locked";
    if (clkSel(reg) == kClkSelCrystal)
        return "BASE_M4_CLK switched to the crystal oscillator while it is not running (XTAL_OSC_CTRL)";
    return "BASE_M4_CLK " + hex32(reg) + " gives the core no clock";
}

bool Lpc43xxCgu::read(uint32_t offset, uint32_t *value)
{
    switch (offset) {
    case XTAL_OSC_CTRL: *value = xtalCtrl; return true;
    case PLL1_STAT: *value = (pll1Ctrl & 1) == 0 && pll1Locked() ? 1 : 0; return true;
    case PLL1_CTRL: *value = pll1Ctrl; return true;
    default: break;
    }
    if (offset >= IDIVA && offset <= IDIVE) {
        *value = regs.get(offset, 0x01000000);
        return true;
    }
    if (isBaseClock(offset)) {
        *value = baseClock(offset);
        return true;
    }
    return false;
}

bool Lpc43xxCgu::write(uint32_t offset, uint32_t value)
{
    switch (offset) {
    case XTAL_OSC_CTRL:
        // Bit 0 disables the oscillator. Only its change from 1 to 0 starts the delay, so writing
        // 0 again does not restart a running crystal.
        if ((xtalCtrl & 1) && !(value & 1))
            crystalReadyPs = core.clock().picoseconds + kCrystalStartPs;
        else if (value & 1)
            crystalReadyPs = UINT64_MAX;
        xtalCtrl = value & 7;
        break;
    case PLL1_CTRL: {
        const uint32_t old = pll1Ctrl;
        pll1Ctrl = value;
        const uint32_t lockFields = 0x1FFF33C1;  // everything but BYPASS, AUTOBLOCK
        // Rewriting the same settings, or changing just BYPASS, keeps the current lock. A program
        // can therefore drop bypass after lock without waiting again.
        if (((old ^ value) & lockFields) != 0) {
            const double fcco = pll1FccoHz(0);
            const bool inRange = fcco >= 156e6 && fcco <= 320e6;
            // Lock needs PLL1 powered, Fcco in range and an input already running at this write. M
            // = 10 from 12 MHz gives 120 MHz with DIRECT set, so the lock time becomes UINT64_MAX.
            pll1LockPs = (value & 1) || !inRange || sourceHz(clkSel(value), 1) == 0
                             ? UINT64_MAX
                             : core.clock().picoseconds + kPllLockPs;
            if (!(value & 1) && !inRange)
                core.note("PLL1 cannot lock: Fcco " + mhz(fcco) + " is outside 156-320 MHz");
        }
        break;
    }
    default:
        if (isBaseClock(offset) && !baseClockWritable[offset])
            return true;  // BASE_SAFE_CLK: fixed to the IRC
        if ((offset >= IDIVA && offset <= IDIVE) || isBaseClock(offset)) {
            regs.set(offset, value);
            // The note follows the store because baseClockHz() reads the register back to report
            // the new frequency.
            if (offset == BASE_M4_CLK || offset == BASE_USART0_CLK || offset == BASE_USART3_CLK)
                core.note(std::string(offset == BASE_M4_CLK       ? "BASE_M4_CLK "
                                      : offset == BASE_USART0_CLK ? "BASE_USART0_CLK "
                                                                  : "BASE_USART3_CLK ") +
                          hex32(value) + " (" + mhz(baseClockHz(offset)) + ")");
            break;
        }
        return false;
    }
    if (clocksChanged)
        clocksChanged();
    return true;
}

bool Lpc43xxCcu::read(uint32_t offset, uint32_t *value)
{
    // Offsets below 0x100 are single registers. Above that, 0x104 returns the low three bits of
    // the CFG at 0x100, and a CFG never written reads as 1.
    if (offset < 0x100) {
        *value = regs.get(offset);
        return true;
    }
    // Branch clock registers come in pairs: CFG, then STAT reporting RUN/AUTO/WAKEUP.
    const uint32_t cfg = offset & ~7u;
    *value = (offset & 4) ? regs.get(cfg, 1) & 7 : regs.get(cfg, 1);
    return true;
}

bool Lpc43xxCcu::write(uint32_t offset, uint32_t value)
{
    // Leaves before the store and the callback, so the status keeps following CFG.
    if (offset >= 0x100 && (offset & 4))
        return true;  // STAT is read-only
    regs.set(offset, value);
    if (changed)
        changed();
    return true;
}

}  // namespace lpcsim
