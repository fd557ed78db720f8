// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/cortex_m_machine.h"

#include <algorithm>
#include <cstring>

namespace lpcsim {

CortexMMachine::CortexMMachine(ChipBus &bus, std::unique_ptr<Engine> engine, const CortexMRom &rom, uint32_t cpuid,
                               svd::Family registers)
    : Machine(bus, std::move(engine)), rom(rom), registers(registers), cpuid(cpuid)
{
}

bool CortexMMachine::build(std::string *error)
{
    if (!buildPeripherals(error))
        return false;
    peripherals.checkAccessAgainst(registers);
    scs = std::make_unique<CortexMScs>(*this, cpuid, [this](const std::string &how) { restart(how); });
    peripherals.add(CortexMScs::kBase, CortexMScs::kSize, *scs);

    for (const MemoryRegion &r : chipBus.ram())
        if (!memory.addRam(r, error))
            return false;
    // The pages holding the ROM window at 0 are composed by the core (composeLowPages); the
    // flash is mapped in place above them.
    romWindow = std::min(chipBus.bootRomWindowBytes(), rom.size);
    const uint32_t page = engine->pageSize();
    lowPageBytes = (romWindow + page - 1) / page * page;
    if (lowPageBytes && !memory.addComposedPage(0, lowPageBytes, error))
        return false;
    for (const MemoryRegion &r : chipBus.flash())
        if (!memory.addFlash(r, lowPageBytes, error))
            return false;

    romImage = cortexMRomStart(rom.base, initialStack(rom.ispRam), rom.size);
    auto put32 = [this](uint32_t address, uint32_t value) { std::memcpy(&romImage[address - rom.base], &value, 4); };
    auto put16 = [this](uint32_t address, uint16_t value) { std::memcpy(&romImage[address - rom.base], &value, 2); };
    put16(romResetHandler(), 0xE7FE);  // never runs: reaching it restarts the chip
    put16(rom.iapEntry, 0x4770);       // BX LR; the work happens in the block hook
    if (rom.iapPointer)
        put32(rom.iapPointer, rom.iapEntry | 1);
    if (!memory.addRom(rom.base, romImage, error))
        return false;

    for (const auto &w : registerWindows())
        if (!mapPeripheralSpace(w.first, w.second, error))
            return false;
    if (!mapPeripheralSpace(CortexMScs::kBase, CortexMScs::kSize, error))
        return false;
    setIapEntry(rom.iapEntry);
    composeLowPages();
    return true;
}

void CortexMMachine::lowMemoryChanged()
{
    composeLowPages();
}

void CortexMMachine::composeLowPages()
{
    if (lowPageBytes == 0)
        return;
    std::vector<uint8_t> pages(lowPageBytes, 0);
    if (const MemoryRegion *flash = memory.flashAt(0))
        std::memcpy(pages.data(), flash->data, std::min(flash->size, lowPageBytes));
    switch (lowMemory()) {
    case LowMemory::BootRom:
        std::memcpy(pages.data(), romImage.data(), romWindow);
        break;
    case LowMemory::Ram:
        // As the RAM holds it now; later writes to that RAM do not show at 0.
        engine->read(rom.ispRam, pages.data(), romWindow);
        break;
    case LowMemory::Flash:
        break;
    }
    engine->write(0, pages.data(), lowPageBytes);
    engine->forgetCode(0, lowPageBytes);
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
    const MemoryRegion *ram = memory.ramAround(rom.ispRam);
    if (ram && rom.ispRam - ram->base >= ram->size)
        ram = memory.ramAround(startAddress);
    return ram ? ram->base + ram->size - 32 : 0;
}

void CortexMMachine::blockStarting(uint32_t address, uint32_t)
{
    if (address == romResetHandler())
        restart("jump to the boot ROM's reset handler");
}

void CortexMMachine::beforeIap(uint32_t command)
{
    // "Flash programming commands use the top 32 bytes of on-chip RAM" (LPC1xxx user manuals).
    if (!rom.iapUsesTopOfRam || (command != IAP_COPY && command != IAP_ERASE))
        return;
    const MemoryRegion *ram = memory.ramAround(rom.ispRam);
    if (!ram || ram->size < 32)
        return;
    std::vector<uint8_t> junk(32, 0x5A);
    engine->write(ram->base + ram->size - 32, junk.data(), junk.size());
}

void CortexMMachine::afterFlashChange()
{
    memory.flashToEngine();
    memory.forgetFlashCode();
    composeLowPages();
}

}  // namespace lpcsim
