// SPDX-License-Identifier: GPL-2.0-or-later
// The 16550-style UART of the LPC parts (UART0 on LPC2xxx, USART3 on LPC43xx): divisor latch,
// fractional divider, line control and status, with the byte stream going to the chip bus.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

struct UartWiring {
    std::string name;                    // "UART0", "USART3"
    std::function<double()> pclkHz;      // the UART's input clock now, 0 when stopped
    std::function<bool()> txRouted;      // TXD reaches its pin (pin select)
    std::function<bool()> rxRouted;      // RXD reaches its pin
    std::function<bool()> registersClocked;  // false: the register interface has no clock
    bool hasOversampling = false;        // OSR at 0x2C (LPC43xx USARTs)
    uint32_t terOffset = 0x30;           // TER with TXEN: bit 7 at 0x30 (LPC2xxx), bit 0 at 0x5C (LPC43xx)
    uint32_t terEnableBit = 0x80;
    uint32_t terResetValue = 0x80;
    // false: the UART's pins lead nowhere the host listens (a USART the boot pins did not
    // choose): what it sends is lost and nothing arrives.
    bool connected = true;
    // false: no fractional divider behind FDR's address; writes there change nothing and the
    // divisor latch alone sets the speed.
    bool fractionalDivider = true;
};

// Divisor latch and fractional divider values for a line speed (16x oversampling).
struct UartDivisors {
    uint16_t latch = 1;
    uint8_t fdr = 0x10;  // MULVAL << 4 | DIVADDVAL
    double baud(double pclkHz) const;
};
// The setting closest to baud, as a boot ROM's autobaud would leave it.
UartDivisors divisorsFor(double pclkHz, double baud);

// A UART whose line speed follows the clocks: the machine tells it when they change.
class SerialPeripheral : public Peripheral {
public:
    virtual void updateLineSpeed() = 0;
};

class Uart : public SerialPeripheral {
public:
    Uart(CoreServices &core, UartWiring wiring);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

    // The clocks or divisors changed: tell the bus when the line speed is now different.
    void updateLineSpeed() override;
    double lineSpeed() const;
    // The state the boot ROM leaves: 8N1 at these divisors, FIFOs on.
    void preset(const UartDivisors &divisors);
    // The receive DMA request (FIFOs on and in DMA mode, FCR bits 0 and 3: UM10360 Table 278)
    // served: the byte at the head of the receive FIFO; false when none or DMA mode is off.
    bool takeForDma(uint8_t *byte);

private:
    enum Reg : uint32_t {
        RBR_THR_DLL = 0x00, IER_DLM = 0x04, IIR_FCR = 0x08, LCR = 0x0C, LSR = 0x14, SCR = 0x1C,
        ACR = 0x20, FDR = 0x28, OSR = 0x2C,
    };
    bool dlab() const { return (lcr & 0x80) != 0; }
    uint8_t wordMask() const { return uint8_t((1u << (5 + (lcr & 3))) - 1); }
    bool fillReceiver();
    uint32_t readLineStatus();
    void transmit(uint8_t byte);
    bool checkClocked();

    CoreServices &core;
    UartWiring wiring;
    uint8_t dll = 1, dlm = 0, ier = 0, fcr = 0, lcr = 0, scr = 0;
    uint32_t acr = 0, fdr = 0x10, osr = 0xF0, ter;
    std::deque<uint8_t> rxFifo;
    double reportedSpeed = -1;
    bool notedFdrIgnored = false;
    bool notedTxUnrouted = false, notedRxUnrouted = false, notedFormat = false, notedTxDisabled = false;
};

}  // namespace lpcsim
