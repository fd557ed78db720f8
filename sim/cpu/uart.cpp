// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/uart.h"

#include <cmath>
#include <cstdio>

namespace lpcsim {

double UartDivisors::baud(double pclkHz) const
{
    const unsigned mulVal = fdr >> 4, divAddVal = fdr & 0xF;
    const double fraction = mulVal && divAddVal ? 1 + double(divAddVal) / mulVal : 1;
    return pclkHz / (16.0 * (latch ? latch : 1) * fraction);
}

// Tries the 120 pairs with DIVADDVAL below MULVAL, rounds the latch for each and keeps the
// smallest error. At 12 MHz and 115200 baud, fraction 1 + 5/8 gives 4.006, so latch 4 and FDR
// 0x85, which is 115385 baud. If no pair gives a latch in range, the defaults (latch 1, FDR 0x10)
// come back.
UartDivisors divisorsFor(double pclkHz, double baud)
{
    UartDivisors best;
    double bestError = 1e30;
    for (unsigned mulVal = 1; mulVal <= 15; ++mulVal) {
        for (unsigned divAddVal = 0; divAddVal < mulVal; ++divAddVal) {
            const double fraction = 1 + double(divAddVal) / mulVal;
            const long latch = std::lround(pclkHz / (16.0 * baud * fraction));
            // With a fractional part the latch must be at least 3 (NXP user manuals).
            if (latch < (divAddVal ? 3 : 1) || latch > 0xFFFF)
                continue;
            UartDivisors d;
            d.latch = uint16_t(latch);
            d.fdr = uint8_t(mulVal << 4 | divAddVal);
            const double error = std::fabs(d.baud(pclkHz) - baud);
            // The margin keeps rounding noise from replacing an equally good setting, so a tie
            // goes to the one found first, with the smaller MULVAL.
            if (error < bestError - 1e-9) {
                bestError = error;
                best = d;
            }
        }
    }
    return best;
}

// ter has to read this->wiring, as the parameter has been moved from by then. This relies on
// wiring being declared before ter in the class, since members are initialised in declaration
// order.
Uart::Uart(CoreServices &core, UartWiring wiring)
    : core(core), wiring(std::move(wiring)), ter(this->wiring.terResetValue)
{
}

double Uart::lineSpeed() const
{
    const double pclk = wiring.pclkHz();
    unsigned divisor = dlm * 256u + dll;
    if (divisor == 0)
        divisor = 1;  // the divider treats 0 as 1 (NXP user manuals, UnDLL description)
    double oversampling = 16;
    // OSR bits 4 to 7 hold the whole part less one, bits 1 to 3 the eighths: 0xF0 gives 16, 0x96
    // gives 10.375.
    if (wiring.hasOversampling)
        oversampling = ((osr >> 4) & 0xF) + 1 + ((osr >> 1) & 7) / 8.0;
    const unsigned mulVal = (fdr >> 4) & 0xF, divAddVal = fdr & 0xF;
    double fraction = 1;
    if (mulVal != 0 && divAddVal != 0)
        fraction += double(divAddVal) / mulVal;
    return pclk / (oversampling * divisor * fraction);
}

// Sets the registers directly and tells the bus nothing; the speed is reported at the next
// updateLineSpeed(). LCR 0x03 leaves DLAB clear, so offset 0 reaches the data registers, and FCR
// 0x07 leaves DMA mode off.
void Uart::preset(const UartDivisors &divisors)
{
    dll = uint8_t(divisors.latch & 0xFF);
    dlm = uint8_t(divisors.latch >> 8);
    fdr = divisors.fdr;
    lcr = 0x03;
    fcr = 0x07;
}

bool Uart::takeForDma(uint8_t *byte)
{
    if ((fcr & 0x09) != 0x09 || !fillReceiver())
        return false;
    *byte = rxFifo.front();
    rxFifo.pop_front();
    return true;
}

void Uart::updateLineSpeed()
{
    if (!wiring.connected)
        return;
    const double speed = lineSpeed();
    // reportedSpeed starts at -1, which no real speed matches, so the first call reports even a
    // stopped clock's 0.
    if (std::fabs(speed - reportedSpeed) < 1e-6)
        return;
    reportedSpeed = speed;
    core.bus().uartLineSpeed(speed);
}

// Wiring without a registersClocked function counts as clocked. On false the core is already
// stopped, and read() and write() still return true, so the access counts as handled.
bool Uart::checkClocked()
{
    if (!wiring.registersClocked || wiring.registersClocked())
        return true;
    core.stop(RunState::Faulted, wiring.name + " register access while its register clock is off");
    return false;
}

// Takes a byte from the bus only when the FIFO is empty, so the FIFO holds at most one and the
// rest wait in the bus. True means rxFifo.front() is valid.
bool Uart::fillReceiver()
{
    if (!rxFifo.empty())
        return true;
    uint8_t byte;
    if (!wiring.connected || !core.bus().uartReceive(&byte))
        return false;
    if (!wiring.rxRouted()) {
        // The byte reaches a pin that is not connected to the UART: it is lost.
        if (!notedRxUnrouted) {
            notedRxUnrouted = true;
            core.note(wiring.name + " receive pin not selected: incoming bytes are lost");
        }
        core.progress();
        return false;
    }
    rxFifo.push_back(byte & wordMask());
    core.progress();
    return true;
}

// A waiting byte moves into the FIFO but is not consumed, so the RBR read that follows a set bit 0
// returns it. Without an overrun the result is 0x61 with data and 0x60 without.
uint32_t Uart::readLineStatus()
{
    const bool hasData = fillReceiver();
    if (!hasData)
        core.idlePoll();
    // The transmitter sends at once, so THRE and TEMT are always set. OE clears on the read.
    const bool overrun = wiring.connected && core.bus().uartOverrun();
    return (hasData ? 0x01u : 0u) | (overrun ? 0x02u : 0u) | 0x20u | 0x40u;
}

void Uart::transmit(uint8_t byte)
{
    core.progress();
    if (!(ter & wiring.terEnableBit)) {
        if (!notedTxDisabled) {
            notedTxDisabled = true;
            core.note(wiring.name + " transmitter disabled (TER): bytes are dropped");
        }
        return;
    }
    if (!wiring.txRouted()) {
        if (!notedTxUnrouted) {
            notedTxUnrouted = true;
            core.note(wiring.name + " transmit pin not selected: bytes do not leave the chip");
        }
        return;
    }
    if (!wiring.connected) {
        // Shares its flag with the pin check above, so the two causes together give one note.
        if (!notedTxUnrouted) {
            notedTxUnrouted = true;
            core.note(wiring.name + " is not the port the host is on (the boot pins chose the other USART): "
                                    "bytes sent there are lost");
        }
        return;
    }
    // Compares only word length, stop and parity bits, leaving out break and DLAB. Another format
    // is noted once and the byte is still sent.
    if ((lcr & 0x3F) != 0x03 && !notedFormat) {
        notedFormat = true;
        char text[96];
        std::snprintf(text, sizeof text, "%s frame format LCR=0x%02X is not 8N1", wiring.name.c_str(),
                      unsigned(lcr));
        core.note(text);
    }
    // Shorter words leave the high data bits at the idle (mark) level on the wire, so a
    // receiver expecting 8 bits sees them as ones.
    const uint8_t mask = wordMask();
    core.bus().uartTransmit(uint8_t((byte & mask) | uint8_t(~mask)));
}

bool Uart::read(uint32_t offset, uint32_t *value)
{
    if (!checkClocked()) {
        *value = 0;
        return true;
    }
    updateLineSpeed();
    switch (offset) {
    case RBR_THR_DLL:
        if (dlab()) {
            *value = dll;
        } else {
            *value = fillReceiver() ? rxFifo.front() : 0;
            if (!rxFifo.empty())
                rxFifo.pop_front();
            else
                core.idlePoll();
        }
        return true;
    case IER_DLM:
        *value = dlab() ? dlm : ier;
        return true;
    case IIR_FCR: {
        const bool hasData = fillReceiver();
        if (!hasData)
            core.idlePoll();
        // Received data outranks the empty transmitter, which is pending whenever IER bit 1 is
        // set. With IER 0x03 and FCR bit 0 set, this reads 0xC4 while a byte waits and 0xC2
        // otherwise.
        uint32_t id = 0x01;  // nothing pending
        if (hasData && (ier & 0x01))
            id = 0x04;
        else if (ier & 0x02)
            id = 0x02;
        *value = id | ((fcr & 1) ? 0xC0u : 0u);
        return true;
    }
    case LCR:
        *value = lcr;
        return true;
    case LSR:
        *value = readLineStatus();
        return true;
    case SCR:
        *value = scr;
        return true;
    case ACR:
        *value = acr;
        return true;
    case FDR:
        *value = fdr;
        return true;
    default:
        break;
    }
    // OSR and TER are matched after the switch because their presence or offset depends on the
    // wiring.
    if (wiring.hasOversampling && offset == OSR) {
        *value = osr;
        return true;
    }
    if (offset == wiring.terOffset) {
        *value = ter;
        return true;
    }
    return false;
}

// The speed is updated after the register changes, so writing DLL and then DLM can report an
// intermediate speed to the bus.
bool Uart::write(uint32_t offset, uint32_t value)
{
    if (!checkClocked())
        return true;
    const uint8_t byte = uint8_t(value);
    bool handled = true;
    switch (offset) {
    case RBR_THR_DLL:
        if (dlab())
            dll = byte;
        else
            transmit(byte);
        break;
    case IER_DLM:
        if (dlab())
            dlm = byte;
        else
            ier = byte & 0x07;
        break;
    case IIR_FCR:
        fcr = byte;
        if (byte & 0x02)
            rxFifo.clear();
        break;
    case LCR:
        lcr = byte;
        break;
    case SCR:
        scr = byte;
        break;
    case ACR:
        acr = value;
        break;
    case FDR:
        if (!wiring.fractionalDivider) {
            if (!notedFdrIgnored)
                core.note(wiring.name + " has no fractional divider: FDR " + hex32(value & 0xFF) + " ignored");
            notedFdrIgnored = true;
            break;
        }
        fdr = value & 0xFF;
        // A DIVADDVAL of 0 means no fraction and passes. A noted value is still stored: 0x11 makes
        // lineSpeed() divide by a further 2.
        if ((fdr & 0xF) >= ((fdr >> 4) & 0xF) && (fdr & 0xF) != 0)
            core.note(wiring.name + " FDR " + hex32(fdr) + " has DIVADDVAL >= MULVAL");
        break;
    default:
        if (wiring.hasOversampling && offset == OSR)
            osr = value & 0xFE;
        else if (offset == wiring.terOffset)
            ter = value & 0xFF;
        else
            handled = false;
    }
    updateLineSpeed();
    return handled;
}

}  // namespace lpcsim
