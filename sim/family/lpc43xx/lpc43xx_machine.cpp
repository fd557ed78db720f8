// SPDX-License-Identifier: GPL-2.0-or-later
// LPC43xx (Cortex-M4) and LPC18xx (Cortex-M3): local SRAM at 0x10000000/0x10080000, AHB SRAM
// at 0x20000000, flash banks at 0x1A000000/0x1B000000, boot ROM at 0x10400000 whose word at
// 0x10400100 points to the IAP entry, CGU/CCU/RGU/SCU, and USART0 (0x40081000, P2_0/P2_1)
// and USART3 (0x400C2000, P2_3/P2_4): the boot pins decide which one is the host's.
#include "sim/cpu/cortex_m_machine.h"
#include "sim/family/lpc43xx/lpc43xx_clocks.h"
#include "sim/family/lpc43xx/lpc43xx_system.h"
#include "sim/family/lpc43xx/lpc43xx.h"

namespace lpcsim {

namespace {

constexpr uint32_t kUsart0 = 0x40081000;
constexpr uint32_t kUsart3 = 0x400C2000;
constexpr uint32_t kClkM4Usart0Cfg = 0x508;    // in CCU1
constexpr uint32_t kClkM4Usart3Cfg = 0x610;    // in CCU1
constexpr uint32_t kClkApb0Usart0Cfg = 0x500;  // in CCU2
constexpr uint32_t kClkApb2Usart3Cfg = 0x200;  // in CCU2

CortexMRom lpc43xxRom()
{
    CortexMRom rom;
    rom.base = 0x10400000;
    rom.size = 0x10000;
    rom.iapEntry = 0x10401000;
    rom.iapPointer = 0x10400100;
    rom.ispRam = 0x10080000;  // the ISP workspace's block
    rom.iapUsesTopOfRam = false;  // which block's top the manual means is not stated
    return rom;
}

class Lpc43xxMachine : public CortexMMachine {
public:
    // LPC43xx and LPC18xx differ here in their core (CPUID) and register table only.
    Lpc43xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine, uint32_t cpuid, svd::Family registers)
        : CortexMMachine(bus, std::move(engine), lpc43xxRom(), cpuid, registers)
    {
        iapStack = 208;
    }

protected:
    bool buildPeripherals(std::string *error) override;
    std::vector<std::pair<uint32_t, uint32_t>> registerWindows() const override
    {
        return {{0x40000000, 0x20000000}};
    }
    uint32_t coreClockHz() const override
    {
        return uint32_t(cgu->baseClockHz(Lpc43xxCgu::BASE_M4_CLK) + 0.5);
    }
    std::string coreClockProblem() const override { return cgu->coreClockProblem(); }
    void romStateAtGo(const CoreSetup &setup) override;
    SerialPeripheral *uart() override { return ispUart == 3 ? usart3.get() : usart0.get(); }

private:
    std::unique_ptr<Uart> makeUsart(unsigned number);

    unsigned ispUart = 0;
    std::unique_ptr<Lpc43xxCgu> cgu;
    std::unique_ptr<Lpc43xxCcu> ccu1, ccu2;
    std::unique_ptr<Lpc43xxScu> scu;
    std::unique_ptr<Lpc43xxRgu> rgu;
    std::unique_ptr<Uart> usart0, usart3;
};

std::unique_ptr<Uart> Lpc43xxMachine::makeUsart(unsigned number)
{
    const bool three = number == 3;
    const uint32_t baseClock = three ? Lpc43xxCgu::BASE_USART3_CLK : Lpc43xxCgu::BASE_USART0_CLK;
    const uint32_t branch = three ? kClkApb2Usart3Cfg : kClkApb0Usart0Cfg;
    const uint32_t registerBranch = three ? kClkM4Usart3Cfg : kClkM4Usart0Cfg;
    UartWiring wiring;
    wiring.name = three ? "USART3" : "USART0";
    wiring.pclkHz = [this, baseClock, branch] {
        return ccu2->branchRunning(branch) ? cgu->baseClockHz(baseClock) : 0.0;
    };
    wiring.txRouted = [this, number] { return scu->usartTxRouted(number); };
    wiring.rxRouted = [this, number] { return scu->usartRxRouted(number); };
    wiring.registersClocked = [this, registerBranch] { return ccu1->branchRunning(registerBranch); };
    wiring.hasOversampling = true;
    wiring.terOffset = 0x5C;
    wiring.terEnableBit = 0x01;
    wiring.terResetValue = 0x01;
    wiring.connected = number == ispUart;
    return std::make_unique<Uart>(*this, wiring);
}

bool Lpc43xxMachine::buildPeripherals(std::string *)
{
    ispUart = chipBus.coreSetup().ispUart == 3 ? 3 : 0;
    auto changed = [this] { clocksChanged(); };
    cgu = std::make_unique<Lpc43xxCgu>(*this, registers, chipBus.crystalHz(), changed);
    ccu1 = std::make_unique<Lpc43xxCcu>(changed);
    ccu2 = std::make_unique<Lpc43xxCcu>(changed);
    scu = std::make_unique<Lpc43xxScu>();
    rgu = std::make_unique<Lpc43xxRgu>(*this, [this](const std::string &how) { restart(how); });
    usart0 = makeUsart(0);
    usart3 = makeUsart(3);

    peripherals.add(Lpc43xxCgu::kBase, Lpc43xxCgu::kSize, *cgu);
    peripherals.add(Lpc43xxCcu::kCcu1, Lpc43xxCcu::kSize, *ccu1);
    peripherals.add(Lpc43xxCcu::kCcu2, Lpc43xxCcu::kSize, *ccu2);
    peripherals.add(Lpc43xxScu::kBase, Lpc43xxScu::kSize, *scu);
    peripherals.add(Lpc43xxRgu::kBase, Lpc43xxRgu::kSize, *rgu);
    peripherals.add(kUsart0, 0x1000, *usart0);
    peripherals.add(kUsart3, 0x1000, *usart3);
    return true;
}

void Lpc43xxMachine::romStateAtGo(const CoreSetup &setup)
{
    // The ROM runs ISP on the 12 MHz IRC (the CGU's reset state) and leaves its USART's pins
    // routed and its divisors at the speed the host synchronised at.
    scu->routeUsart(ispUart);
    Uart *port = ispUart == 3 ? usart3.get() : usart0.get();
    port->preset(divisorsFor(cgu->baseClockHz(ispUart == 3 ? Lpc43xxCgu::BASE_USART3_CLK
                                                         : Lpc43xxCgu::BASE_USART0_CLK),
                             setup.ispBaud));
}

}  // namespace

std::unique_ptr<Machine> makeLpc43xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc43xxMachine>(bus, std::move(engine), 0x410FC241, svd::Family::LPC43XX);  // M4 r0p1
}

std::unique_ptr<Machine> makeLpc18xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc43xxMachine>(bus, std::move(engine), 0x412FC231, svd::Family::LPC18XX);  // M3 r2p1
}

}  // namespace lpcsim
