// SPDX-License-Identifier: GPL-2.0-or-later
// LPC21xx/22xx/23xx/24xx: ARM7TDMI (as ARM926), flash at 0 with the boot block overlay,
// RAM at 0x40000000, boot block at 0x7FFFE000 with the IAP entry, APB at 0xE0000000,
// AHB (VIC, EMC) at 0xF0000000, external memory bank 0 at 0x80000000 on the LPC22xx.
#include <cstring>

#include "sim/cpu/armv4t_guard.h"
#include "sim/family/lpc2xxx/lpc2xxx_emc.h"
#include "sim/cpu/lpc2xxx_pins.h"
#include "sim/cpu/lpc2xxx_scb.h"
#include "sim/cpu/machine.h"
#include "sim/family/lpc2xxx/lpc2xxx.h"

namespace lpcsim {

namespace {

constexpr uint32_t kBootBlock = 0x7FFFE000;
constexpr uint32_t kBootBlockSize = 0x2000;
// These 4 bytes end right where the IAP entry begins: 0x7FFFFFEC + 4 = 0x7FFFFFF0.
constexpr uint32_t kTestMark = 0x7FFFFFEC;
constexpr uint32_t kIapEntry = 0x7FFFFFF0;  // called as 0x7FFFFFF1 (Thumb)
constexpr uint32_t kRamBase = 0x40000000;
constexpr uint32_t kUart0 = 0xE000C000;
constexpr uint32_t kRemappedBytes = 64;  // the exception vectors MEMMAP moves

// Both ARM7 families share this class; build() wires it up and the overrides answer from the
// system control block. Page 0 is a composed copy, not a mapping, so a change of MEMMAP or of the
// flash has to end in composeLowPage(). The engine runs an ARM926, so blockStarting() checks code
// for what an ARM7TDMI would not do.
class Lpc2xxxMachine : public Machine {
public:
    // lpc23: the LPC23xx/24xx system control block and pin functions, else the LPC21xx/22xx ones.
    Lpc2xxxMachine(ChipBus &bus, std::unique_ptr<Engine> engine, bool lpc23)
        : Machine(bus, std::move(engine)), lpc23(lpc23)
    {
    }

protected:
    bool build(std::string *error) override;
    uint32_t coreClockHz() const override { return scb->cclkHz(); }
    std::string coreClockProblem() const override { return scb->clockProblem(); }
    std::string clockRuleProblem() const override { return scb->ruleProblem(); }
    std::string flashTimingProblem() const override { return scb->flashProblem(); }
    bool checkStart(uint32_t address, bool thumb, std::string *error) const override;
    uint32_t initialStack(uint32_t startAddress) const override;
    uint32_t iapStackBytes() const override { return 128; }
    void blockStarting(uint32_t address, uint32_t size) override;
    void beforeIap(uint32_t command) override;
    void afterFlashChange() override;
    SerialPeripheral *uart() override { return uart0.get(); }

private:
    std::vector<uint8_t> bootBlockContents() const;
    void composeLowPage();
    void jumpToZero();

    const bool lpc23;
    // Null until build() has run; the clock and flash timing overrides dereference it unchecked.
    std::unique_ptr<Lpc2xxxScb> scb;
    std::unique_ptr<Lpc2xxxPins> pins;
    std::unique_ptr<Uart> uart0;
    std::unique_ptr<Lpc2xxxEmc> emc;
    std::vector<uint8_t> bootBlock;
    uint32_t lowPageSize = 0;
    // Carried from one block to the next: blockStarting() can judge a load into the PC only once
    // the following block shows which state it left.
    bool previousEndsInPcLoad = false;
    bool previousThumb = false;
    // The last block that passed the scan. No instruction starts at an odd address, so the initial
    // 1 matches no real block.
    struct CheckedBlock {
        uint32_t address = 1, size = 0;  // address 1: nothing checked yet
        bool thumb = false, endsInPcLoad = false;
    } lastChecked;
};

std::vector<uint8_t> Lpc2xxxMachine::bootBlockContents() const
{
    std::vector<uint8_t> rom(kBootBlockSize, 0xFF);
    // The bottom 64 bytes, seen at 0 in boot loader mode: vectors that spin in place.
    for (uint32_t i = 0; i < kRemappedBytes; i += 4) {
        // ARM "B" with an offset of -2 words: the -8 bytes cancel the 8 by which the PC runs
        // ahead, so the branch lands on itself.
        const uint32_t branchToSelf = 0xEAFFFFFE;
        std::memcpy(&rom[i], &branchToSelf, 4);
    }
    std::memcpy(&rom[kTestMark - kBootBlock], chipBus.testMark(), 4);
    // Thumb "BX LR": the entry holds a plain return, and bit 0 of LR picks the state the caller
    // resumes in.
    const uint16_t bxLr = 0x4770;
    std::memcpy(&rom[kIapEntry - kBootBlock], &bxLr, 2);
    return rom;
}

bool Lpc2xxxMachine::build(std::string *error)
{
    Lpc2xxxScb::Listener listener;
    listener.clocksChanged = [this] { clocksChanged(); };
    // The new mode passed in is ignored: composeLowPage() asks scb again, so scb must already hold
    // the new value when it calls this.
    listener.memoryMapChanged = [this](uint32_t) { composeLowPage(); };
    scb = std::make_unique<Lpc2xxxScb>(*this, lpc23 ? Lpc2xxxScb::Kind::Lpc23xx : Lpc2xxxScb::Kind::Lpc21xx,
                                       chipBus.crystalHz(), listener);
    if (lpc23)
        scb->setFccoLimit(chipBus.coreSetup().pllFccoLimitHz);
    pins = std::make_unique<Lpc2xxxPins>(lpc23);

    UartWiring wiring;
    wiring.name = "UART0";
    // The wiring holds callbacks, not values, so clock, power and pin changes made by the program
    // after build() are seen. An unpowered UART0 reports 0 Hz.
    wiring.pclkHz = [this] { return scb->uart0Powered() ? double(scb->uart0PclkHz()) : 0.0; };
    wiring.txRouted = [this] { return pins->uart0TxRouted(); };
    wiring.rxRouted = [this] { return pins->uart0RxRouted(); };
    wiring.fractionalDivider = chipBus.coreSetup().uartFractionalDivider;
    uart0 = std::make_unique<Uart>(*this, wiring);

    peripherals.add(Lpc2xxxScb::kBase, Lpc2xxxScb::kSize, *scb);
    peripherals.add(Lpc2xxxPins::kBase, Lpc2xxxPins::kSize, *pins);
    peripherals.add(kUart0, 0x4000, *uart0);

    // The low page holds the remapped vectors; flash is mapped in place above it.
    lowPageSize = engine->pageSize();
    // Must be filled before addRom() and the first composeLowPage(), which both read it.
    bootBlock = bootBlockContents();
    if (!memory.addComposedPage(0, lowPageSize, error))
        return false;
    for (const MemoryRegion &r : chipBus.flash())
        if (!memory.addFlash(r, lowPageSize, error))
            return false;
    for (const MemoryRegion &r : chipBus.ram())
        if (!memory.addRam(r, error))
            return false;
    if (!memory.addRom(kBootBlock, bootBlock, error))
        return false;

    if (!mapPeripheralSpace(0xE0000000, 0x10000000, error) || !mapPeripheralSpace(0xF0000000, 0x10000000, error) ||
        !mapPeripheralSpace(0x3FFFC000, 0x4000, error))  // fast GPIO
        return false;

    // With size 0 nothing sits on bank 0: emc stays null, and neither its registers nor the bank
    // is mapped.
    const MemoryRegion external = chipBus.externalFlash();
    if (external.size != 0) {
        emc = std::make_unique<Lpc2xxxEmc>(*this, external, chipBus.externalFlashDeviceId());
        peripherals.add(Lpc2xxxEmc::kRegisterBase, Lpc2xxxEmc::kRegisterSize, *emc);
        // Unicorn takes plain C function pointers, so the lambdas capture nothing and get the
        // controller through the user pointer. The offset counts from the start of the bank. emc
        // must live as long as the mapping.
        auto read = [](uc_engine *, uint64_t offset, unsigned size, void *user) -> uint64_t {
            return static_cast<Lpc2xxxEmc *>(user)->bankRead(uint32_t(offset), size);
        };
        auto write = [](uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *user) {
            static_cast<Lpc2xxxEmc *>(user)->bankWrite(uint32_t(offset), size, uint32_t(value));
        };
        const uc_err err = uc_mmio_map(engine->handle(), Lpc2xxxEmc::kBank0, Lpc2xxxEmc::kBankSize, read, emc.get(),
                                       write, emc.get());
        if (err != UC_ERR_OK) {
            *error = "cannot map external memory bank 0: " + Engine::errorText(err);
            return false;
        }
    }

    setIapEntry(kIapEntry);
    // Comes last because it needs scb, the boot block and the mapped memories; until then page 0
    // lacks its vectors.
    composeLowPage();
    return true;
}

// Rebuilds the page from scratch each time, user flash first and then 64 bytes on top, so leaving
// a mode brings the flash's own vectors back. With a 4096-byte page in mode 0, bytes 0-63 come
// from the boot block and 64-4095 from the flash.
void Lpc2xxxMachine::composeLowPage()
{
    // MEMMAP (UM10139 3.7): 0 boot block, 1 user flash, 2 user RAM, 3 external memory.
    std::vector<uint8_t> page(lowPageSize, 0);
    // Without on-chip flash at 0 the page stays zero apart from the overlay.
    const MemoryRegion *flash = memory.flashAt(0);
    if (flash)
        std::memcpy(page.data(), flash->data, std::min(flash->size, lowPageSize));
    switch (scb->memoryMap()) {
    case 0:
        std::memcpy(page.data(), bootBlock.data(), kRemappedBytes);
        break;
    case 2:
        engine->read(kRamBase, page.data(), kRemappedBytes);
        break;
    case 3: {
        const MemoryRegion external = chipBus.externalFlash();
        if (external.size >= kRemappedBytes)
            std::memcpy(page.data(), external.data, kRemappedBytes);
        break;
    }
    default:
        break;
    }
    engine->write(0, page.data(), page.size());
    // The engine may still hold code translated from the old bytes, so this has to follow the
    // write.
    engine->forgetCode(0, lowPageSize);
}

bool Lpc2xxxMachine::checkStart(uint32_t address, bool thumb, std::string *error) const
{
    // Thumb needs bit 0 clear, ARM bits 1:0: 0x40000202 passes as Thumb but not as ARM.
    if (address & (thumb ? 1u : 3u)) {
        *error = "start address " + hex32(address) + " is not aligned for " + (thumb ? "Thumb" : "ARM") + " code";
        return false;
    }
    if (!memory.isExecutable(address)) {
        *error = "start address " + hex32(address) + " is not in RAM or flash";
        return false;
    }
    return true;
}

uint32_t Lpc2xxxMachine::initialStack(uint32_t) const
{
    // The boot loader's own stack: the top of on-chip RAM less the 32 bytes IAP keeps.
    const MemoryRegion *ram = memory.ramAround(kRamBase);
    // With 32 KiB at 0x40000000 this gives 0x40007FE0; the stack grows down from there, away from
    // the IAP bytes.
    return ram ? ram->base + ram->size - 32 : kRamBase;
}

void Lpc2xxxMachine::beforeIap(uint32_t command)
{
    // "Flash programming commands use the top 32 bytes of on-chip RAM" (LPC2xxx user manuals).
    if (command != IAP_COPY && command != IAP_ERASE)
        return;
    const MemoryRegion *ram = memory.ramAround(kRamBase);
    if (!ram || ram->size < 32)
        return;
    // Overwriting the bytes makes a program that keeps data or stack there lose it, as on the
    // chip. With 32 KiB of RAM they are 0x40007FE0-0x40007FFF.
    std::vector<uint8_t> junk(32, 0x5A);
    engine->write(ram->base + ram->size - 32, junk.data(), junk.size());
}

void Lpc2xxxMachine::afterFlashChange()
{
    memory.flashToEngine();
    memory.forgetFlashCode();
    // The first page is a copy of the flash, so refreshing the mapped flash alone would leave old
    // bytes at 0.
    composeLowPage();
}

// Only a jump in ARM state with MEMMAP 0 counts as a restart through the boot loader; the others
// stop as faults that name the reason.
void Lpc2xxxMachine::jumpToZero()
{
    if (faulted())
        return;
    if (engine->thumb()) {
        stop(RunState::Faulted, "jump to 0 in Thumb state: the reset vector is ARM code");
        return;
    }
    const uint32_t memmap = scb->memoryMap();
    if (memmap != 0) {
        stop(RunState::Faulted, "jump to 0 with MEMMAP=" + std::to_string(memmap) +
                                    ": the boot loader is not mapped at 0, so the boot ROM does not run");
        return;
    }
    // Worth a note but no fault: the restart still goes ahead.
    if (scb->pllConnected())
        note("jump to 0 with the PLL still connected");
    restart("jump to 0 with MEMMAP=0 (boot loader mode)");
}

void Lpc2xxxMachine::blockStarting(uint32_t address, uint32_t size)
{
    // A load into the PC ends its block, so the state the next block runs in is the state
    // that load left: on an ARM7TDMI it never changes.
    const bool thumbNow = blockThumb();
    if (address == 0) {
        jumpToZero();
        return;
    }
    // The ARM926 takes the new state from bit 0 of a loaded PC. If ARM code loads 0x40000301 into
    // the PC, the engine goes on in Thumb, where an ARM7TDMI would stay in ARM state.
    if (previousEndsInPcLoad && thumbNow != previousThumb) {
        stop(RunState::Faulted, std::string("a load into the PC switched to ") + (thumbNow ? "Thumb" : "ARM") +
                                    " state; an ARM7TDMI stays in " + (previousThumb ? "Thumb" : "ARM") +
                                    " state (use BX to change state), now at " + hex32(address));
        return;
    }
    previousThumb = thumbNow;
    // One unsigned compare covers both ends: 0x7FFFFFF0 gives 0x1FF0, inside, while 0x40000000
    // wraps to 0xC0002000, outside.
    if (address - kBootBlock < kBootBlockSize)
        return;  // the ROM's own code; the IAP entry checks its state itself
    // A loop runs the same block again and again; it was checked the first time.
    if (address == lastChecked.address && size == lastChecked.size && thumbNow == lastChecked.thumb) {
        previousEndsInPcLoad = lastChecked.endsInPcLoad;
        return;
    }
    // Cleared before the scan so that an early return below does not leave the previous block's
    // answer behind.
    previousEndsInPcLoad = false;
    const uint32_t step = thumbNow ? 2 : 4;
    // Uses the host's memory directly where it can, else a copy read through the engine. A block
    // that cannot be read goes unchecked and is not remembered.
    const uint8_t *code = memory.hostView(address, size);
    std::vector<uint8_t> copy;
    if (!code) {
        copy.resize(size);
        if (size == 0 || !engine->read(address, copy.data(), size))
            return;
        code = copy.data();
    }
    uint32_t last = 0;
    for (uint32_t at = 0; at + step <= size; at += step) {
        uint32_t word = 0;
        uint16_t second = 0;
        std::memcpy(&word, code + at, step);
        // A Thumb BL is two halfwords, the first 0xF000-0xF7FF, and is judged as a pair. For F000
        // F802 at offset 0, second becomes 0xF802 and the scan resumes at offset 4. If the block
        // ends after the first half, second stays 0.
        if (thumbNow && (word & 0xF800) == 0xF000 && at + 4 <= size)
            std::memcpy(&second, code + at + 2, 2);
        if (const char *bad = notOnArmv4t(word, thumbNow, second)) {
            stop(RunState::Faulted, std::string("undefined instruction on ARM7TDMI: ") + bad + " at " +
                                        hex32(address + at));
            return;
        }
        if (second != 0)
            at += 2;  // the BL pair's second half
        last = word;
    }
    previousEndsInPcLoad = loadsPc(last, thumbNow);
    // Reached only when the whole block passed, so a faulting block is never taken as checked.
    lastChecked = {address, size, thumbNow, previousEndsInPcLoad};
}

}  // namespace

std::unique_ptr<Machine> makeLpc21xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc2xxxMachine>(bus, std::move(engine), false);
}

// The flag selects the LPC23xx clock and pin blocks and applies the board's PLL FCCO limit;
// everything else is shared.
std::unique_ptr<Machine> makeLpc23xxMachine(ChipBus &bus, std::unique_ptr<Engine> engine)
{
    return std::make_unique<Lpc2xxxMachine>(bus, std::move(engine), true);
}

}  // namespace lpcsim
