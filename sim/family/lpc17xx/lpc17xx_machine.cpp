// SPDX-License-Identifier: GPL-2.0-or-later
// LPC17xx (Cortex-M3): flash at 0, RAM at 0x10000000 and 0x2007C000, boot ROM at 0x1FFF0000
// with IAP at 0x1FFF1FF1, the system control block at 0x400FC000 (PLL0, CCLKCFG, PCLKSEL,
// FLASHCFG, MEMMAP: boot ROM or flash at 0), the pin connect block at 0x4002C000 and UART0 at 0x4000C000 on P0.2/P0.3.
#include "sim/cpu/cortex_m_machine.h"
#include "sim/cpu/gpdma.h"
#include "sim/cpu/lpc2xxx_pins.h"
#include "sim/cpu/lpc2xxx_scb.h"
#include "sim/family/lpc17xx/lpc17xx.h"

namespace lpcsim {

namespace {

constexpr uint32_t kScb = 0x400FC000;
constexpr uint32_t kPins = 0x4002C000;
constexpr uint32_t kUart0 = 0x4000C000;

class Lpc17xxMachine : public CortexMMachine {
public:
    Lpc17xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
        : CortexMMachine(bus, std::move(engine), lpc1xxxRom(0x2000), 0x412FC230, svd::Family::LPC17XX)  // Cortex-M3 r2p0
    {
    }

protected:
    bool buildPeripherals(std::string *) override
    {
        Lpc2xxxScb::Listener listener;
        listener.clocksChanged = [this] { clocksChanged(); };
        listener.memoryMapChanged = [this](uint32_t) { lowMemoryChanged(); };
        scb = std::make_unique<Lpc2xxxScb>(*this, Lpc2xxxScb::Kind::Lpc17xx, chipBus.crystalHz(), listener);
        pins = std::make_unique<Lpc2xxxPins>(true);
        UartWiring wiring;
        wiring.name = "UART0";
        wiring.pclkHz = [this] { return scb->uart0Powered() ? double(scb->uart0PclkHz()) : 0.0; };
        wiring.txRouted = [this] { return pins->uart0TxRouted(); };
        wiring.rxRouted = [this] { return pins->uart0RxRouted(); };
        uart0 = std::make_unique<Uart>(*this, wiring);
        peripherals.add(kScb, Lpc2xxxScb::kSize, *scb);
        peripherals.add(kPins, Lpc2xxxPins::kSize, *pins);
        peripherals.add(kUart0, 0x4000, *uart0);
        gpdma = std::make_unique<Gpdma>(*this, gpdmaWiring());
        peripherals.add(Gpdma::kBase, Gpdma::kSize, *gpdma);
        return true;
    }
    std::vector<std::pair<uint32_t, uint32_t>> registerWindows() const override
    {
        return {{0x40000000, 0x20000000}, {0x2009C000, 0x4000}};  // APB/AHB peripherals, GPIO
    }
    uint32_t coreClockHz() const override { return scb->cclkHz(); }
    std::string coreClockProblem() const override { return scb->clockProblem(); }
    std::string clockRuleProblem() const override { return scb->ruleProblem(); }
    std::string flashTimingProblem() const override { return scb->flashProblem(); }
    void romStateAtGo(const CoreSetup &setup) override
    {
        // The ROM runs ISP from the IRC through PLL0 and leaves UART0 on P0.2/P0.3 at the
        // host's speed (PCLK = CCLK/4, the PCLKSEL0 reset value).
        scb->setIspState();
        lowMemoryChanged();
        pins->write(0, 0x50);
        uart0->preset(divisorsFor(Lpc2xxxScb::kIspCclkHz / 4.0, setup.ispBaud));
    }
    SerialPeripheral *uart() override { return uart0.get(); }
    void serviceDma(bool flashBusy) override
    {
        if (gpdma)
            gpdma->serviceRequests(flashBusy);
    }
    GpdmaWiring gpdmaWiring()
    {
        GpdmaWiring w;
        w.uartRbr = kUart0;
        w.takeUartByte = [this](uint8_t *byte) { return uart0->takeForDma(byte); };
        // The AHB SRAM banks at 0x2007C000 and 0x20080000 (UM10360 Table 3; 2.3: the GPDMA
        // masters the AHB matrix, the local SRAM sits on the core's own buses).
        w.reachable = [this](uint32_t a) { return a >= 0x2007C000 && a < 0x20084000 && memory.isRam(a, 1); };
        w.isFlash = [this](uint32_t a) { return memory.flashAt(a) != nullptr; };
        w.read = [this](uint32_t a, void *out, uint32_t size) { return engine->read(a, out, size); };
        w.write = [this](uint32_t a, const void *data, uint32_t size) { return engine->write(a, data, size); };
        w.powered = [this] { return scb->gpdmaPowered(); };
        return w;
    }
    LowMemory lowMemory() const override
    {
        return scb && scb->memoryMap() == 1 ? LowMemory::Flash : LowMemory::BootRom;
    }

private:
    std::unique_ptr<Lpc2xxxScb> scb;
    std::unique_ptr<Lpc2xxxPins> pins;
    std::unique_ptr<Uart> uart0;
    std::unique_ptr<Gpdma> gpdma;
};

}  // namespace

std::unique_ptr<Machine> makeLpc17xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc17xxMachine>(bus, std::move(engine));
}

}  // namespace lpcsim
