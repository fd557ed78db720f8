// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC8xx USART (USART0 at 0x40064000): CFG, CTL, STAT, RXDAT, TXDAT and the baud rate
// generator BRG; line speed = U_PCLK / (16 x (BRGVAL + 1)) (LPC81x: no OSR register).
#pragma once
#include <deque>
#include <functional>

#include "sim/cpu/uart.h"

namespace lpcsim {

class Lpc8xxUsart : public SerialPeripheral {
public:
    struct Wiring {
        std::function<double()> pclkHz;          // U_PCLK after UARTCLKDIV and the FRG
        std::function<bool()> registersClocked;  // SYSAHBCLKCTRL UART0 bit
        std::function<bool()> txRouted;          // U0_TXD assigned to the host's pin
        std::function<bool()> rxRouted;
    };
    Lpc8xxUsart(CoreServices &core, Wiring wiring);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;
    void updateLineSpeed() override;
    double lineSpeed() const;
    // The boot ROM's state: enabled, 8N1, BRG = brgValue.
    void preset(uint32_t brgValue);

private:
    enum Reg : uint32_t { CFG = 0x00, CTL = 0x04, STAT = 0x08, INTENSET = 0x0C, INTENCLR = 0x10, RXDAT = 0x14,
                          RXDATSTAT = 0x18, TXDAT = 0x1C, BRG = 0x20, INTSTAT = 0x24 };
    bool enabled() const { return cfg & 1; }
    bool fillReceiver();
    void transmit(uint32_t value);
    bool checkClocked();
    void noteOnce(bool *flag, const std::string &text);

    CoreServices &core;
    Wiring wiring;
    uint32_t cfg = 0, ctl = 0, intEnable = 0, brg = 0, txdat = 0;
    std::deque<uint8_t> rx;
    double reportedSpeed = -1;
    bool notedDisabled = false, notedTxUnrouted = false, notedRxUnrouted = false, notedFormat = false;
};

}  // namespace lpcsim
