// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/family/lpc8xx/lpc8xx_usart.h"

#include <cmath>

namespace lpcsim {

namespace {
constexpr uint32_t RXRDY = 1u << 0, RXIDLE = 1u << 1, TXRDY = 1u << 2, TXIDLE = 1u << 3;
constexpr uint32_t kEightBits = 1u << 2;  // CFG DATALEN = 1
}  // namespace

Lpc8xxUsart::Lpc8xxUsart(CoreServices &core, Wiring wiring) : core(core), wiring(std::move(wiring)) {}

double Lpc8xxUsart::lineSpeed() const
{
    return wiring.pclkHz() / (16.0 * ((brg & 0xFFFF) + 1));
}

void Lpc8xxUsart::preset(uint32_t brgValue)
{
    cfg = 1 | kEightBits;
    brg = brgValue & 0xFFFF;
}

void Lpc8xxUsart::updateLineSpeed()
{
    const double speed = lineSpeed();
    if (std::fabs(speed - reportedSpeed) < 1e-6)
        return;
    reportedSpeed = speed;
    core.bus().uartLineSpeed(speed);
}

void Lpc8xxUsart::noteOnce(bool *flag, const std::string &text)
{
    if (*flag)
        return;
    *flag = true;
    core.note(text);
}

bool Lpc8xxUsart::checkClocked()
{
    if (wiring.registersClocked())
        return true;
    core.stop(RunState::Faulted, "USART0 register access while its register clock is off (SYSAHBCLKCTRL bit 14)");
    return false;
}

bool Lpc8xxUsart::fillReceiver()
{
    if (!rx.empty())
        return true;
    uint8_t byte;
    if (!core.bus().uartReceive(&byte))
        return false;
    core.progress();
    if (!enabled()) {
        noteOnce(&notedDisabled, "USART0 not enabled (CFG.ENABLE): bytes are lost");
        return false;
    }
    if (!wiring.rxRouted()) {
        noteOnce(&notedRxUnrouted, "USART0 U0_RXD not assigned to PIO0_0 (PINASSIGN0): incoming bytes are lost");
        return false;
    }
    rx.push_back(byte);
    return true;
}

void Lpc8xxUsart::transmit(uint32_t value)
{
    core.progress();
    if (!enabled()) {
        noteOnce(&notedDisabled, "USART0 not enabled (CFG.ENABLE): bytes are lost");
        return;
    }
    if (!wiring.txRouted()) {
        noteOnce(&notedTxUnrouted, "USART0 U0_TXD not assigned to PIO0_4 (PINASSIGN0): bytes do not leave the chip");
        return;
    }
    uint8_t byte = uint8_t(value);
    if ((cfg & 0x7C) != kEightBits) {
        noteOnce(&notedFormat, "USART0 frame format CFG=" + hex32(cfg) + " is not 8N1");
        if (((cfg >> 2) & 3) == 0)
            byte |= 0x80;  // a 7-bit frame leaves the top bit at the idle level
    }
    core.bus().uartTransmit(byte);
}

bool Lpc8xxUsart::read(uint32_t offset, uint32_t *value)
{
    *value = 0;
    if (!checkClocked())
        return true;
    updateLineSpeed();
    switch (offset) {
    case CFG: *value = cfg; return true;
    case CTL: *value = ctl; return true;
    case STAT: {
        const bool data = fillReceiver();
        if (!data)
            core.idlePoll();
        *value = (data ? RXRDY : RXIDLE) | TXRDY | TXIDLE;
        return true;
    }
    case INTENSET: *value = intEnable; return true;
    case RXDAT:
    case RXDATSTAT:
        if (fillReceiver()) {
            *value = rx.front();
            rx.pop_front();
        } else {
            core.idlePoll();
        }
        return true;
    case BRG: *value = brg; return true;
    case TXDAT: *value = txdat; return true;
    case INTSTAT: *value = 0; return true;
    default: return false;
    }
}

bool Lpc8xxUsart::write(uint32_t offset, uint32_t value)
{
    if (!checkClocked())
        return true;
    switch (offset) {
    case CFG: cfg = value; break;
    case CTL: ctl = value; break;
    case INTENSET:
        intEnable |= value;
        if (value)
            core.note("USART0 interrupt enabled: this core takes no interrupts");
        break;
    case INTENCLR: intEnable &= ~value; break;
    case STAT: break;  // write-one-to-clear flags: none kept
    case TXDAT:
        txdat = value & 0x1FF;
        transmit(value);
        break;
    case BRG: brg = value & 0xFFFF; break;
    default: return false;
    }
    updateLineSpeed();
    return true;
}

}  // namespace lpcsim
