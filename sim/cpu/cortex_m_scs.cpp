// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/cortex_m_scs.h"

namespace lpcsim {

CortexMScs::CortexMScs(CoreServices &core, uint32_t cpuid, std::function<void(const std::string &)> systemReset)
    : core(core), cpuid(cpuid), systemReset(std::move(systemReset))
{
}

uint32_t CortexMScs::sysTickValue()
{
    // The counter runs on the core clock (one cycle per instruction here), reloading from
    // RVR when it passes zero and setting COUNTFLAG.
    if (!(systCsr & 1))
        return systLoadValue;
    const uint64_t elapsed = core.clock().cycles - systLoadCycle;
    if (elapsed <= systLoadValue)
        return uint32_t(systLoadValue - elapsed);
    countFlag = true;
    if (systRvr == 0)
        return 0;
    const uint64_t sinceWrap = (elapsed - systLoadValue - 1) % (uint64_t(systRvr) + 1);
    return uint32_t(systRvr - sinceWrap);
}

uint32_t CortexMScs::cycleCount() const
{
    if (!(regs.get(DWT_CTRL) & 1))
        return cyccntOffset;
    return uint32_t(core.clock().cycles - cyccntBase) + cyccntOffset;
}

bool CortexMScs::read(uint32_t offset, uint32_t *value)
{
    switch (offset) {
    case SYST_CSR: {
        sysTickValue();
        *value = systCsr | (countFlag ? 1u << 16 : 0);
        countFlag = false;
        return true;
    }
    case SYST_RVR: *value = systRvr; return true;
    case SYST_CVR: *value = sysTickValue(); return true;
    case SYST_CALIB: *value = 0; return true;
    case CPUID: *value = cpuid; return true;
    case AIRCR: *value = 0xFA050000u | (regs.get(AIRCR) & 0x0700); return true;
    case DWT_CYCCNT: *value = cycleCount(); return true;
    default:
        *value = regs.get(offset);
        return true;
    }
}

bool CortexMScs::write(uint32_t offset, uint32_t value)
{
    switch (offset) {
    case SYST_CSR:
        if ((value & 1) && !(systCsr & 1)) {
            systLoadCycle = core.clock().cycles;
            systLoadValue = systRvr;
        }
        if (value & 2)
            core.note("SysTick interrupt enabled: this core takes no interrupts");
        systCsr = value & 7;
        return true;
    case SYST_RVR:
        systRvr = value & 0xFFFFFF;
        return true;
    case SYST_CVR:
        // Any write clears the counter and COUNTFLAG; it reloads on the next cycle.
        systLoadCycle = core.clock().cycles;
        systLoadValue = systRvr;
        countFlag = false;
        return true;
    case CPUID:
        return true;
    case AIRCR:
        if ((value >> 16) != 0x05FA) {
            core.note("AIRCR write without VECTKEY ignored");
            return true;
        }
        if (value & 0x5) {  // SYSRESETREQ, or VECTRESET
            systemReset("system reset through AIRCR=" + hex32(value));
            return true;
        }
        regs.set(AIRCR, value & 0x0700);
        return true;
    case CPACR:
        if (value & 0x00F00000)
            core.note("CPACR enables the FPU: the emulated core still has floating point off");
        regs.set(offset, value);
        return true;
    case DWT_CTRL:
        // CYCCNT counts only while CYCCNTENA (bit 0) is set.
        if ((value & 1) != (regs.get(DWT_CTRL) & 1)) {
            cyccntOffset = cycleCount();
            cyccntBase = core.clock().cycles;
        }
        regs.set(offset, value);
        return true;
    case DWT_CYCCNT:
        cyccntBase = core.clock().cycles;
        cyccntOffset = value;
        return true;
    default:
        if (offset >= 0xE100 && offset < 0xE180 && value != 0)  // NVIC ISER
            core.note("NVIC interrupt enabled (" + hex32(kBase + offset) + "): this core takes no interrupts");
        regs.set(offset, value);
        return true;
    }
}

}  // namespace lpcsim
