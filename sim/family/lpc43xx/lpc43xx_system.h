// SPDX-License-Identifier: GPL-2.0-or-later
// LPC43xx pin configuration (SCU, 0x40086000) and reset generation unit (RGU, 0x40053000).
#pragma once
#include <functional>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

class Lpc43xxScu : public Peripheral {
public:
    static constexpr uint32_t kBase = 0x40086000;
    static constexpr uint32_t kSize = 0x1000;

    // SFSPp_n = base + p*0x80 + n*4. USART0 is function 1 on P2_0 (TXD) and P2_1 (RXD), USART3
    // function 2 on P2_3 (TXD) and P2_4 (RXD); RXD also needs the input buffer (EZI, bit 6).
    bool usartTxRouted(unsigned usart) const
    {
        return (regs.get(sfsp(2, usart == 3 ? 3 : 0)) & 7) == (usart == 3 ? 2u : 1u);
    }
    bool usartRxRouted(unsigned usart) const
    {
        const uint32_t v = regs.get(sfsp(2, usart == 3 ? 4 : 1));
        return (v & 7) == (usart == 3 ? 2u : 1u) && (v & 0x40);
    }
    void routeUsart(unsigned usart)
    {
        const uint32_t function = usart == 3 ? 2 : 1;
        regs.set(sfsp(2, usart == 3 ? 3 : 0), function);
        regs.set(sfsp(2, usart == 3 ? 4 : 1), function | 0x40);
    }

    bool read(uint32_t offset, uint32_t *value) override
    {
        *value = regs.get(offset);
        return true;
    }
    bool write(uint32_t offset, uint32_t value) override
    {
        regs.set(offset, value);
        return true;
    }

private:
    static constexpr uint32_t sfsp(uint32_t port, uint32_t pin) { return port * 0x80 + pin * 4; }
    RegisterFile regs;
};

class Lpc43xxRgu : public Peripheral {
public:
    static constexpr uint32_t kBase = 0x40053000;
    static constexpr uint32_t kSize = 0x1000;

    // Called with a description when a write resets the core.
    explicit Lpc43xxRgu(CoreServices &core, std::function<void(const std::string &)> coreReset)
        : core(core), coreReset(std::move(coreReset))
    {
    }

    bool read(uint32_t offset, uint32_t *value) override
    {
        switch (offset) {
        case 0x100:
        case 0x104:
            *value = 0;  // reset bits clear themselves
            return true;
        case 0x150:
            *value = 0xFFFFEFFF;  // RESET_ACTIVE_STATUS0: only bit 12 (the M0 coprocessor) held in reset
            return true;
        case 0x154:
            *value = 0xFEFFFFFF;  // RESET_ACTIVE_STATUS1: only bit 24 held in reset
            return true;
        default:
            *value = regs.get(offset);
            return true;
        }
    }
    bool write(uint32_t offset, uint32_t value) override
    {
        constexpr uint32_t CORE_RST = 1u << 0, MASTER_RST = 1u << 2, M4_RST = 1u << 13;
        if (offset == 0x100 && (value & (CORE_RST | MASTER_RST | M4_RST))) {
            coreReset("core reset through RGU RESET_CTRL0=" + hex32(value));
            return true;
        }
        if ((offset == 0x100 || offset == 0x104) && value != 0)
            core.note("RGU RESET_CTRL" + std::to_string((offset - 0x100) / 4) + " " + hex32(value) +
                      ": peripheral reset not modelled");
        regs.set(offset, value);
        return true;
    }

private:
    CoreServices &core;
    std::function<void(const std::string &)> coreReset;
    RegisterFile regs;
};

}  // namespace lpcsim
