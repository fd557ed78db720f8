// SPDX-License-Identifier: GPL-2.0-or-later
// LPC2xxx pin connect block at 0xE002C000: which pins carry UART0.
#pragma once
#include "sim/cpu/peripheral.h"

namespace lpcsim {

class Lpc2xxxPins : public Peripheral {
public:
    static constexpr uint32_t kBase = 0xE002C000;
    static constexpr uint32_t kSize = 0x4000;

    explicit Lpc2xxxPins(bool lpc23xx) : lpc23(lpc23xx) {}

    // LPC21xx/22xx: TXD0 on P0.0 (PINSEL0[1:0]=01), RXD0 on P0.1 ([3:2]=01).
    // LPC23xx/24xx: TXD0 on P0.2 ([5:4]=01), RXD0 on P0.3 ([7:6]=01).
    bool uart0TxRouted() const { return ((pinsel0() >> (lpc23 ? 4 : 0)) & 3) == 1; }
    bool uart0RxRouted() const { return ((pinsel0() >> (lpc23 ? 6 : 2)) & 3) == 1; }

    bool read(uint32_t offset, uint32_t *value) override
    {
        if (!isRegister(offset))
            return false;
        *value = regs.get(offset);
        return true;
    }
    bool write(uint32_t offset, uint32_t value) override
    {
        if (!isRegister(offset))
            return false;
        regs.set(offset, value);
        return true;
    }

private:
    uint32_t pinsel0() const { return regs.get(0); }
    bool isRegister(uint32_t offset) const
    {
        if (lpc23)  // PINSEL0..10, PINMODE0..9
            return offset <= 0x28 || (offset >= 0x40 && offset <= 0x64);
        return offset == 0x00 || offset == 0x04 || offset == 0x14;  // PINSEL0, 1, 2
    }

    const bool lpc23;
    RegisterFile regs;
};

}  // namespace lpcsim
