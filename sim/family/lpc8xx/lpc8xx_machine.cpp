// SPDX-License-Identifier: GPL-2.0-or-later
// LPC8xx (Cortex-M0+, run as an M0: same instruction set): flash at 0, RAM at 0x10000000,
// boot ROM at 0x1FFF0000 with IAP at 0x1FFF1FF1, SYSCON at 0x40048000 (with the UART
// fractional generator), the flash controller at 0x40040000, the switch matrix at 0x4000C000
// and USART0 at 0x40064000. The board wires the host to PIO0_4 (U0_TXD) and PIO0_0 (U0_RXD),
// the pins the ISP uses.
#include <cmath>

#include "sim/cpu/cortex_m_machine.h"
#include "sim/cpu/lpc11xx_syscon.h"
#include "sim/family/lpc8xx/lpc8xx_usart.h"
#include "sim/family/lpc8xx/lpc8xx.h"

namespace lpcsim {

namespace {

constexpr uint32_t kFlashControl = 0x40040000;
constexpr uint32_t kSwitchMatrix = 0x4000C000;
constexpr uint32_t kUsart0 = 0x40064000;
constexpr uint32_t kHostTxPin = 4, kHostRxPin = 0;  // PIO0_4, PIO0_0

// PINASSIGN0: U0_TXD in bits 7:0, U0_RXD in 15:8 (pin number, 0xFF = not assigned); any
// access needs the switch matrix's AHB clock.
class Lpc8xxSwitchMatrix : public GatedRegisters {
public:
    Lpc8xxSwitchMatrix(CoreServices &core, std::function<bool()> clocked)
        : GatedRegisters(core, std::move(clocked),
                         "switch matrix register access while its clock is off (SYSAHBCLKCTRL bit 7)")
    {
    }
    bool txRouted() const { return (get(0) & 0xFF) == kHostTxPin; }
    bool rxRouted() const { return ((get(0) >> 8) & 0xFF) == kHostRxPin; }
    void routeUart() { set(0, (get(0) & 0xFFFF0000) | kHostRxPin << 8 | kHostTxPin); }

private:
    uint32_t resetValue(uint32_t offset) const override { return offset == 0x1C0 ? 0x1B3 : 0xFFFFFFFF; }
};

class Lpc8xxMachine : public CortexMMachine {
public:
    Lpc8xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
        : CortexMMachine(bus, std::move(engine), lpc1xxxRom(0x2000), 0x410CC601, svd::Family::LPC8XX)  // Cortex-M0+ r0p1
    {
        iapStack = 148;
    }

protected:
    bool buildPeripherals(std::string *) override
    {
        auto changed = [this] { clocksChanged(); };
        Lpc11xxSyscon::Layout layout;
        layout.uartClockDivider = 0x094;
        layout.uartClockBit = 14;
        layout.pinBlockBit = 7;
        layout.fractionalGenerator = true;
        layout.ahbClocksReset = 0x1F;  // the ROM sets 0xDF (switch matrix and GPIO on) before user code
        syscon = std::make_unique<Lpc11xxSyscon>(*this, layout, chipBus.crystalHz(), chipBus.partId(), changed);
        flashControl = std::make_unique<Lpc11xxFlashControl>(*this, 1, changed);
        swm = std::make_unique<Lpc8xxSwitchMatrix>(*this, [this] { return syscon->pinBlockClocked(); });
        Lpc8xxUsart::Wiring wiring;
        wiring.pclkHz = [this] { return syscon->uartClockHz(); };
        wiring.registersClocked = [this] { return syscon->uartRegistersClocked(); };
        wiring.txRouted = [this] { return swm->txRouted(); };
        wiring.rxRouted = [this] { return swm->rxRouted(); };
        usart0 = std::make_unique<Lpc8xxUsart>(*this, wiring);
        peripherals.add(Lpc11xxSyscon::kBase, Lpc11xxSyscon::kSize, *syscon);
        peripherals.add(kFlashControl, 0x1000, *flashControl);
        peripherals.add(kSwitchMatrix, 0x1000, *swm);
        peripherals.add(kUsart0, 0x1000, *usart0);
        return true;
    }
    std::vector<std::pair<uint32_t, uint32_t>> registerWindows() const override
    {
        return {{0x40000000, 0x80000}, {0xA0000000, 0x4000}};  // APB, GPIO
    }
    uint32_t coreClockHz() const override { return syscon->systemClockHz(); }
    std::string coreClockProblem() const override { return syscon->clockProblem(); }
    std::string flashTimingProblem() const override { return flashControl->problem(syscon->systemClockHz()); }
    void romStateAtGo(const CoreSetup &setup) override
    {
        // The ROM runs ISP on the 12 MHz IRC, USART0 on PIO0_4/PIO0_0, with the fractional
        // generator and BRG that come closest to the host's speed.
        syscon->setIspState();
        swm->routeUart();
        uint32_t bestMult = 0, bestBrg = 0;
        double bestError = 1e30;
        for (uint32_t mult = 0; mult < 256; ++mult) {
            const double pclk = Lpc11xxSyscon::kIrcHz / (1.0 + mult / 256.0);
            const long divider = std::lround(pclk / (16.0 * setup.ispBaud));
            if (divider < 1 || divider > 0x10000)
                continue;
            const double error = std::fabs(pclk / (16.0 * divider) - setup.ispBaud);
            if (error < bestError - 1e-9) {
                bestError = error;
                bestMult = mult;
                bestBrg = uint32_t(divider - 1);
            }
        }
        syscon->setFractionalMultiplier(bestMult);
        usart0->preset(bestBrg);
    }
    SerialPeripheral *uart() override { return usart0.get(); }

private:
    std::unique_ptr<Lpc11xxSyscon> syscon;
    std::unique_ptr<Lpc11xxFlashControl> flashControl;
    std::unique_ptr<Lpc8xxSwitchMatrix> swm;
    std::unique_ptr<Lpc8xxUsart> usart0;
};

}  // namespace

std::unique_ptr<Machine> makeLpc8xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc8xxMachine>(bus, std::move(engine));
}

}  // namespace lpcsim
