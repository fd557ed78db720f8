// Cortex-M parts. LPC43xx: local SRAM at 0x10000000/0x10080000, AHB SRAM at 0x20000000,
// flash banks at 0x1A000000/0x1B000000, boot ROM at 0x10400000 whose word at 0x10400100
// points to the IAP entry, USART3 at 0x400C2000, CGU/CCU/RGU/SCU, system control space.
// LPC17xx (no loader exists; modelled so a stray G behaves sanely): flash at 0, RAM at
// 0x10000000, boot ROM with IAP at 0x1FFF1FF1, the LPC23xx-style system control block at
// 0x400FC000 and UART0 at 0x4000C000.
#include <cstring>

#include "sim/cpu/cortex_m_scs.h"
#include "sim/cpu/lpc2xxx_pins.h"
#include "sim/cpu/lpc2xxx_scb.h"
#include "sim/cpu/lpc43xx_clocks.h"
#include "sim/cpu/lpc43xx_system.h"
#include "sim/cpu/machines.h"

namespace lpcsim {

namespace {

constexpr uint32_t k43RomBase = 0x10400000;
constexpr uint32_t k43RomSize = 0x10000;
constexpr uint32_t k43IapPointer = 0x10400100;
constexpr uint32_t k43IapEntry = 0x10401000;  // Thumb; the pointer holds entry + 1
constexpr uint32_t k43IspWorkspace = 0x10080000;
constexpr uint32_t kUsart3 = 0x400C2000;
constexpr uint32_t kClkM4Usart3Cfg = 0x610;     // in CCU1
constexpr uint32_t kClkApb2Usart3Cfg = 0x200;   // in CCU2

constexpr uint32_t k17RomBase = 0x1FFF0000;
constexpr uint32_t k17RomSize = 0x2000;
constexpr uint32_t k17IapEntry = 0x1FFF1FF0;
constexpr uint32_t k17Scb = 0x400FC000;
constexpr uint32_t k17Pins = 0x4002C000;
constexpr uint32_t k17Uart0 = 0x4000C000;

class CortexMMachine : public Machine {
public:
    CortexMMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
        : Machine(bus, std::move(engine)), lpc43(bus.core() == CoreKind::CortexM4Lpc43xx)
    {
    }

protected:
    bool build(std::string *error) override;
    uint32_t coreClockHz() const override;
    std::string coreClockProblem() const override;
    bool checkStart(uint32_t address, bool thumb, std::string *error) const override;
    uint32_t initialStack(uint32_t startAddress) const override;
    uint32_t iapStackBytes() const override { return lpc43 ? 208 : 128; }
    void afterFlashChange() override
    {
        memory.flashToEngine();
        memory.forgetFlashCode();
    }
    Uart *uart() override { return serial.get(); }

private:
    bool buildLpc43xxPeripherals();
    bool buildLpc17xxPeripherals();

    const bool lpc43;
    std::unique_ptr<Lpc43xxCgu> cgu;
    std::unique_ptr<Lpc43xxCcu> ccu1, ccu2;
    std::unique_ptr<Lpc43xxScu> scu;
    std::unique_ptr<Lpc43xxRgu> rgu;
    std::unique_ptr<Lpc2xxxScb> scb17;
    std::unique_ptr<Lpc2xxxPins> pins17;
    std::unique_ptr<CortexMScs> scs;
    std::unique_ptr<Uart> serial;
};

bool CortexMMachine::buildLpc43xxPeripherals()
{
    auto changed = [this] { clocksChanged(); };
    cgu = std::make_unique<Lpc43xxCgu>(*this, chipBus.crystalHz(), changed);
    ccu1 = std::make_unique<Lpc43xxCcu>(changed);
    ccu2 = std::make_unique<Lpc43xxCcu>(changed);
    scu = std::make_unique<Lpc43xxScu>();
    rgu = std::make_unique<Lpc43xxRgu>(*this, [this](const std::string &how) { restart(how); });

    UartWiring wiring;
    wiring.name = "USART3";
    wiring.pclkHz = [this] {
        return ccu2->branchRunning(kClkApb2Usart3Cfg) ? cgu->baseClockHz(Lpc43xxCgu::BASE_USART3_CLK) : 0.0;
    };
    wiring.txRouted = [this] { return scu->usart3TxRouted(); };
    wiring.rxRouted = [this] { return scu->usart3RxRouted(); };
    wiring.registersClocked = [this] { return ccu1->branchRunning(kClkM4Usart3Cfg); };
    wiring.hasOversampling = true;
    wiring.terOffset = 0x5C;
    wiring.terEnableBit = 0x01;
    wiring.terResetValue = 0x01;
    serial = std::make_unique<Uart>(*this, wiring);

    peripherals.add(Lpc43xxCgu::kBase, Lpc43xxCgu::kSize, *cgu);
    peripherals.add(Lpc43xxCcu::kCcu1, Lpc43xxCcu::kSize, *ccu1);
    peripherals.add(Lpc43xxCcu::kCcu2, Lpc43xxCcu::kSize, *ccu2);
    peripherals.add(Lpc43xxScu::kBase, Lpc43xxScu::kSize, *scu);
    peripherals.add(Lpc43xxRgu::kBase, Lpc43xxRgu::kSize, *rgu);
    peripherals.add(kUsart3, 0x1000, *serial);
    return true;
}

bool CortexMMachine::buildLpc17xxPeripherals()
{
    Lpc2xxxScb::Listener listener;
    listener.clocksChanged = [this] { clocksChanged(); };
    scb17 = std::make_unique<Lpc2xxxScb>(*this, true, chipBus.crystalHz(), listener);
    pins17 = std::make_unique<Lpc2xxxPins>(true);
    UartWiring wiring;
    wiring.name = "UART0";
    wiring.pclkHz = [this] { return scb17->uart0Powered() ? double(scb17->uart0PclkHz()) : 0.0; };
    wiring.txRouted = [this] { return pins17->uart0TxRouted(); };
    wiring.rxRouted = [this] { return pins17->uart0RxRouted(); };
    serial = std::make_unique<Uart>(*this, wiring);
    peripherals.add(k17Scb, Lpc2xxxScb::kSize, *scb17);
    peripherals.add(k17Pins, Lpc2xxxPins::kSize, *pins17);
    peripherals.add(k17Uart0, 0x4000, *serial);
    return true;
}

bool CortexMMachine::build(std::string *error)
{
    if (lpc43 ? !buildLpc43xxPeripherals() : !buildLpc17xxPeripherals())
        return false;
    const uint32_t cpuid = lpc43 ? 0x410FC241 : 0x412FC230;  // Cortex-M4 r0p1, Cortex-M3 r2p0
    scs = std::make_unique<CortexMScs>(*this, cpuid, [this](const std::string &how) { restart(how); });
    peripherals.add(CortexMScs::kBase, CortexMScs::kSize, *scs);

    for (const MemoryRegion &r : chipBus.ram())
        if (!memory.addRam(r, error))
            return false;
    for (const MemoryRegion &r : chipBus.flash())
        if (!memory.addFlash(r, 0, error))
            return false;

    const uint32_t romBase = lpc43 ? k43RomBase : k17RomBase;
    const uint32_t entry = lpc43 ? k43IapEntry : k17IapEntry;
    std::vector<uint8_t> rom(lpc43 ? k43RomSize : k17RomSize, 0xFF);
    const uint16_t bxLr = 0x4770;
    std::memcpy(&rom[entry - romBase], &bxLr, 2);
    if (lpc43) {
        const uint32_t pointer = entry | 1;
        std::memcpy(&rom[k43IapPointer - romBase], &pointer, 4);
    }
    if (!memory.addRom(romBase, std::move(rom), error))
        return false;

    if (!mapPeripheralSpace(0x40000000, 0x20000000, error) ||
        !mapPeripheralSpace(CortexMScs::kBase, CortexMScs::kSize, error))
        return false;
    if (!lpc43 && !mapPeripheralSpace(0x2009C000, 0x4000, error))  // LPC17xx GPIO
        return false;
    setIapEntry(entry);
    return true;
}

uint32_t CortexMMachine::coreClockHz() const
{
    if (lpc43)
        return uint32_t(cgu->baseClockHz(Lpc43xxCgu::BASE_M4_CLK) + 0.5);
    return scb17->cclkHz();
}

std::string CortexMMachine::coreClockProblem() const
{
    return lpc43 ? cgu->coreClockProblem() : scb17->clockProblem();
}

bool CortexMMachine::checkStart(uint32_t address, bool thumb, std::string *error) const
{
    if (!thumb) {
        *error = "a Cortex-M core runs Thumb code only (G address T)";
        return false;
    }
    if (address & 1) {
        *error = "start address " + hex32(address) + " is not halfword aligned";
        return false;
    }
    if (!memory.isExecutable(address)) {
        *error = "start address " + hex32(address) + " is not in RAM or flash";
        return false;
    }
    return true;
}

uint32_t CortexMMachine::initialStack(uint32_t startAddress) const
{
    // The ROM's stack when it jumps: top of the RAM it works in, less the 32 bytes IAP keeps.
    const MemoryRegion *ram = memory.ramAround(lpc43 ? k43IspWorkspace : startAddress);
    if (lpc43 && ram && k43IspWorkspace - ram->base >= ram->size)
        ram = memory.ramAround(startAddress);
    return ram ? ram->base + ram->size - 32 : 0;
}

}  // namespace

std::unique_ptr<Machine> makeCortexMMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<CortexMMachine>(bus, std::move(engine));
}

}  // namespace lpcsim
