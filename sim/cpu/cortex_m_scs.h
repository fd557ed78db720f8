// SPDX-License-Identifier: GPL-2.0-or-later
// Cortex-M private peripheral bus: system control space (CPUID, VTOR, AIRCR, CPACR), SysTick,
// NVIC registers kept as written, and the DWT cycle counter. The emulated core delivers no
// exceptions, so enabling interrupts is reported rather than acted on.
#pragma once
#include <functional>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

class CortexMScs : public Peripheral {
public:
    static constexpr uint32_t kBase = 0xE0000000;
    static constexpr uint32_t kSize = 0x100000;

    CortexMScs(CoreServices &core, uint32_t cpuid, std::function<void(const std::string &)> systemReset);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

private:
    enum Reg : uint32_t {
        DWT_CTRL = 0x1000, DWT_CYCCNT = 0x1004,
        SYST_CSR = 0xE010, SYST_RVR = 0xE014, SYST_CVR = 0xE018, SYST_CALIB = 0xE01C,
        CPUID = 0xED00, VTOR = 0xED08, AIRCR = 0xED0C, CPACR = 0xED88, DEMCR = 0xEDFC,
    };
    uint32_t sysTickValue();
    uint32_t cycleCount() const;

    CoreServices &core;
    const uint32_t cpuid;
    std::function<void(const std::string &)> systemReset;
    RegisterFile regs;
    uint32_t systCsr = 0, systRvr = 0;
    uint64_t systLoadCycle = 0;
    uint32_t systLoadValue = 0;
    bool countFlag = false;
    uint64_t cyccntBase = 0;
    uint32_t cyccntOffset = 0;
};

}  // namespace lpcsim
