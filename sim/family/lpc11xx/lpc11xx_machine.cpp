// SPDX-License-Identifier: GPL-2.0-or-later
// LPC11xx (Cortex-M0) and LPC13xx (Cortex-M3): flash at 0, RAM at 0x10000000, boot ROM at
// 0x1FFF0000 with IAP at 0x1FFF1FF1, SYSCON at 0x40048000, the flash controller at
// 0x4003C000, IOCON at 0x40044000 (RXD on PIO1_6, TXD on PIO1_7, function 1) and the UART at
// 0x40008000. SYSMEMREMAP puts the boot ROM, the RAM or the flash at address 0.
#include "sim/cpu/cortex_m_machine.h"
#include "sim/cpu/lpc11xx_syscon.h"
#include "sim/family/lpc11xx/lpc11xx.h"

namespace lpcsim {

namespace {

constexpr uint32_t kFlashControl = 0x4003C000;
constexpr uint32_t kIocon = 0x40044000;
constexpr uint32_t kUart = 0x40008000;
constexpr uint32_t kPio1_6 = 0x0A4, kPio1_7 = 0x0A8;

// Pin function registers; any access needs the block's AHB clock.
class Lpc11xxIocon : public GatedRegisters {
public:
    Lpc11xxIocon(CoreServices &core, std::function<bool()> clocked)
        : GatedRegisters(core, std::move(clocked), "IOCON register access while its clock is off (SYSAHBCLKCTRL bit 16)")
    {
    }
    bool uartTxRouted() const { return (get(kPio1_7) & 7) == 1; }
    bool uartRxRouted() const { return (get(kPio1_6) & 7) == 1; }
    void routeUart()
    {
        set(kPio1_6, 0xD1);
        set(kPio1_7, 0xD1);
    }

private:
    uint32_t resetValue(uint32_t) const override { return 0xD0; }
};

// What sets the LPC11xx and LPC13xx apart inside this machine.
struct Lpc11xxVariant {
    uint32_t cpuid;
    svd::Family registers;
    Lpc11xxSyscon::Layout syscon;
};

class Lpc11xxMachine : public CortexMMachine {
public:
    Lpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine, const Lpc11xxVariant &variant)
        : CortexMMachine(bus, std::move(engine), lpc1xxxRom(0x4000), variant.cpuid, variant.registers),
          sysconLayout(variant.syscon)
    {
    }

protected:
    bool buildPeripherals(std::string *) override
    {
        auto changed = [this] { clocksChanged(); };
        syscon = std::make_unique<Lpc11xxSyscon>(*this, sysconLayout, chipBus.crystalHz(), chipBus.partId(), changed);
        syscon->onMemoryMapChanged([this] { lowMemoryChanged(); });
        flashControl = std::make_unique<Lpc11xxFlashControl>(*this, 2, changed);
        iocon = std::make_unique<Lpc11xxIocon>(*this, [this] { return syscon->pinBlockClocked(); });
        UartWiring wiring;
        wiring.name = "UART";
        wiring.pclkHz = [this] { return syscon->uartClockHz(); };
        wiring.txRouted = [this] { return iocon->uartTxRouted(); };
        wiring.rxRouted = [this] { return iocon->uartRxRouted(); };
        wiring.registersClocked = [this] { return syscon->uartRegistersClocked(); };
        serial = std::make_unique<Uart>(*this, wiring);
        peripherals.add(Lpc11xxSyscon::kBase, Lpc11xxSyscon::kSize, *syscon);
        peripherals.add(kFlashControl, 0x1000, *flashControl);
        peripherals.add(kIocon, 0x1000, *iocon);
        peripherals.add(kUart, 0x1000, *serial);
        return true;
    }
    std::vector<std::pair<uint32_t, uint32_t>> registerWindows() const override
    {
        return {{0x40000000, 0x80000}, {0x50000000, 0x200000}};  // APB, AHB (GPIO)
    }
    uint32_t coreClockHz() const override { return syscon->systemClockHz(); }
    std::string coreClockProblem() const override { return syscon->clockProblem(); }
    std::string flashTimingProblem() const override { return flashControl->problem(syscon->systemClockHz()); }
    void romStateAtGo(const CoreSetup &setup) override
    {
        // The ROM runs ISP on the 12 MHz IRC without the PLL, with the UART on PIO1_6/PIO1_7
        // at the host's speed.
        syscon->setIspState();
        iocon->routeUart();
        serial->preset(divisorsFor(Lpc11xxSyscon::kIrcHz, setup.ispBaud));
    }
    SerialPeripheral *uart() override { return serial.get(); }
    LowMemory lowMemory() const override
    {
        if (!syscon)
            return LowMemory::Flash;
        switch (syscon->memoryMap()) {
        case 0: return LowMemory::BootRom;
        case 1: return LowMemory::Ram;
        default: return LowMemory::Flash;
        }
    }

private:
    const Lpc11xxSyscon::Layout sysconLayout;
    std::unique_ptr<Lpc11xxSyscon> syscon;
    std::unique_ptr<Lpc11xxFlashControl> flashControl;
    std::unique_ptr<Lpc11xxIocon> iocon;
    std::unique_ptr<Uart> serial;
};

}  // namespace

std::unique_ptr<Machine> makeLpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    Lpc11xxVariant variant{0x410CC200, svd::Family::LPC11XX, {}};  // Cortex-M0 r0p0
    return std::make_unique<Lpc11xxMachine>(bus, std::move(engine), variant);
}

std::unique_ptr<Machine> makeLpc13xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    Lpc11xxVariant variant{0x412FC230, svd::Family::LPC13XX, {}};  // Cortex-M3 r2p0
    variant.syscon.ahbClocksReset = 0x485F;
    variant.syscon.pdRunCfgReset = 0xFDF0;
    return std::make_unique<Lpc11xxMachine>(bus, std::move(engine), variant);
}

}  // namespace lpcsim
