// SPDX-License-Identifier: GPL-2.0-or-later
// What every Cortex-M LPC part shares: RAM and flash from the chip model, a boot ROM with the
// IAP entry and its own reset vector, the system control space, Thumb-only starts, and the
// RAM the ROM keeps for itself. The family machines add their clocks, pins and UART.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "sim/cpu/cortex_m_rom.h"
#include "sim/cpu/cortex_m_scs.h"
#include "sim/cpu/machine.h"

namespace lpcsim {

struct CortexMRom {
    uint32_t base = 0;
    uint32_t size = 0;
    uint32_t iapEntry = 0;    // even address; programs call it with bit 0 set
    uint32_t iapPointer = 0;  // where the ROM keeps entry + 1 for programs to call (0: none)
    uint32_t ispRam = 0;      // an address in the RAM block whose top the ROM's stack uses
    bool iapUsesTopOfRam = true;  // IAP 51/52 overwrite the top 32 bytes of that block
};

// The LPC11xx/13xx/17xx/8xx boot ROM: at 0x1FFF0000, IAP called at 0x1FFF1FF1, working in the
// RAM block at 0x10000000.
inline CortexMRom lpc1xxxRom(uint32_t size)
{
    CortexMRom rom;
    rom.base = 0x1FFF0000;
    rom.size = size;
    rom.iapEntry = 0x1FFF1FF0;
    rom.ispRam = 0x10000000;
    return rom;
}

class CortexMMachine : public Machine {
protected:
    // cpuid: the SCB's CPUID (core and revision); registers: the register table accesses are
    // checked against.
    CortexMMachine(ChipBus &bus, std::unique_ptr<Engine> engine, const CortexMRom &rom, uint32_t cpuid,
                   svd::Family registers);

    bool build(std::string *error) override;
    // The family's peripherals, added to the peripheral space.
    virtual bool buildPeripherals(std::string *error) = 0;
    // Address windows that hold registers (the SCS is added by the base).
    virtual std::vector<std::pair<uint32_t, uint32_t>> registerWindows() const = 0;

    bool checkStart(uint32_t address, bool thumb, std::string *error) const override;
    uint32_t initialStack(uint32_t startAddress) const override;
    uint32_t iapStackBytes() const override { return iapStack; }
    void blockStarting(uint32_t address, uint32_t size) override;
    void beforeIap(uint32_t command) override;
    void afterFlashChange() override;

    // The ROM's reset handler: a program that jumps to it (through the ROM's vector table)
    // restarts the chip as a reset would.
    uint32_t romResetHandler() const { return rom.base + kCortexMRomResetOffset; }

    // What the memory map register puts at address 0 over the ROM window's bytes (the chip
    // bus says how many; families without the register keep the flash there).
    enum class LowMemory { BootRom, Ram, Flash };
    virtual LowMemory lowMemory() const { return LowMemory::Flash; }
    // The family calls this when its memory map register changed.
    void lowMemoryChanged();

    const CortexMRom rom;
    const svd::Family registers;
    uint32_t iapStack = 128;

private:
    void composeLowPages();

    const uint32_t cpuid;
    std::unique_ptr<CortexMScs> scs;
    std::vector<uint8_t> romImage;
    uint32_t romWindow = 0;     // bytes at 0 the memory map register decides
    uint32_t lowPageBytes = 0;  // the engine pages at 0 composed from flash, ROM or RAM
};

}  // namespace lpcsim
