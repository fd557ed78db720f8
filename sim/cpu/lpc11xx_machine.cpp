// SPDX-License-Identifier: GPL-2.0-or-later
// LPC11xx (Cortex-M0) and LPC13xx (Cortex-M3): flash at 0, RAM at 0x10000000, boot ROM at
// 0x1FFF0000 with IAP at 0x1FFF1FF1, SYSCON at 0x40048000, the flash controller at
// 0x4003C000, IOCON at 0x40044000 (RXD on PIO1_6, TXD on PIO1_7, function 1) and the UART at
// 0x40008000. SYSMEMREMAP puts the boot ROM, the RAM or the flash at address 0.
#include "sim/cpu/cortex_m_machine.h"
#include "sim/cpu/lpc11xx_syscon.h"
#include "sim/cpu/machines.h"

namespace lpcsim {

namespace {

constexpr uint32_t kFlashControl = 0x4003C000;
constexpr uint32_t kIocon = 0x40044000;
constexpr uint32_t kUart = 0x40008000;
constexpr uint32_t kPio1_6 = 0x0A4, kPio1_7 = 0x0A8;

CortexMRom lpc11xxRom()
{
    CortexMRom rom;
    rom.base = 0x1FFF0000;
    rom.size = 0x4000;
    rom.iapEntry = 0x1FFF1FF0;
    rom.ispRam = 0x10000000;
    return rom;
}

// Pin function registers; writes need the block's AHB clock.
class Lpc11xxIocon : public Peripheral {
public:
    Lpc11xxIocon(CoreServices &core, std::function<bool()> clocked) : core(core), clocked(std::move(clocked)) {}
    bool uartTxRouted() const { return (regs.get(kPio1_7, 0xD0) & 7) == 1; }
    bool uartRxRouted() const { return (regs.get(kPio1_6, 0xD0) & 7) == 1; }
    void routeUart()
    {
        regs.set(kPio1_6, 0xD1);
        regs.set(kPio1_7, 0xD1);
    }
    bool read(uint32_t offset, uint32_t *value) override
    {
        *value = 0;
        if (checkClocked())
            *value = regs.get(offset, 0xD0);
        return true;
    }
    bool write(uint32_t offset, uint32_t value) override
    {
        if (checkClocked())
            regs.set(offset, value);
        return true;
    }

private:
    bool checkClocked()
    {
        if (clocked())
            return true;
        core.stop(RunState::Faulted, "IOCON register access while its clock is off (SYSAHBCLKCTRL bit 16)");
        return false;
    }
    CoreServices &core;
    std::function<bool()> clocked;
    RegisterFile regs;
};

class Lpc11xxMachine : public CortexMMachine {
public:
    Lpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
        : CortexMMachine(bus, std::move(engine), lpc11xxRom(),
                         bus.core() == CoreKind::CortexM0Lpc11xx ? 0x410CC200 : 0x412FC230)  // M0 r0p0, M3 r2p0
    {
    }

protected:
    bool buildPeripherals(std::string *) override
    {
        auto changed = [this] { clocksChanged(); };
        Lpc11xxSyscon::Layout layout;
        if (chipBus.core() == CoreKind::CortexM3Lpc13xx) {
            layout.ahbClocksReset = 0x485F;
            layout.pdRunCfgReset = 0xFDF0;
        }
        syscon = std::make_unique<Lpc11xxSyscon>(*this, layout, chipBus.crystalHz(), chipBus.partId(), changed);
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
    std::unique_ptr<Lpc11xxSyscon> syscon;
    std::unique_ptr<Lpc11xxFlashControl> flashControl;
    std::unique_ptr<Lpc11xxIocon> iocon;
    std::unique_ptr<Uart> serial;
};

}  // namespace

std::unique_ptr<Machine> makeLpc11xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc11xxMachine>(bus, std::move(engine));
}

}  // namespace lpcsim
