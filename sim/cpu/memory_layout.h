// SPDX-License-Identifier: GPL-2.0-or-later
// Places the chip model's RAM and flash, and the core's own boot ROM, into the engine's
// address space. Storage that is page aligned is mapped in place; anything else is mapped
// as a covering copy that is kept in step with the chip model's storage.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cpu/chip_bus.h"
#include "sim/cpu/engine.h"

namespace lpcsim {

class MemoryLayout {
public:
    explicit MemoryLayout(Engine &engine) : engine(engine) {}

    // skipBelow: leave addresses under it unmapped (the LPC2xxx remapped low page).
    bool addRam(const MemoryRegion &region, std::string *error);
    bool addFlash(const MemoryRegion &region, uint32_t skipBelow, std::string *error);
    bool addRom(uint32_t base, std::vector<uint8_t> contents, std::string *error);
    // A page the core composes itself (the LPC2xxx low page); read-only to the program.
    bool addComposedPage(uint32_t base, uint32_t size, std::string *error);

    bool isRam(uint32_t address, uint32_t size) const;
    bool isExecutable(uint32_t address) const;
    // RAM region containing address, or the first one.
    const MemoryRegion *ramAround(uint32_t address) const;
    const std::vector<MemoryRegion> &ramRegions() const { return ram; }
    const MemoryRegion *flashAt(uint32_t address) const;
    // Host pointer for [address, address+size) in RAM, flash or ROM, or nullptr.
    const uint8_t *hostView(uint32_t address, uint32_t size) const;

    // Copies between covering copies and the chip model's storage.
    void storageFromEngine();  // before the chip model reads RAM
    void flashToEngine();      // after the chip model changed flash
    void forgetFlashCode();
    // Takes read and fetch rights from the flash (and gives them back): an access then stops
    // the core with an invalid-access error, which the machine explains.
    void setFlashReadable(bool readable);
    bool flashReadable() const { return flashReadRights; }

private:
    struct Area {
        MemoryRegion storage;  // the chip model's bytes (or the ROM's own)
        uint32_t mapBase = 0, mapSize = 0;
        bool direct = false;
        bool writable = false;
        bool flash = false;
    };
    bool place(MemoryRegion storage, bool writable, bool flash, std::string *error);
    bool overlapsMapped(uint32_t base, uint32_t size) const;

    Engine &engine;
    std::vector<Area> areas;
    std::vector<MemoryRegion> ram, flash;
    std::vector<std::vector<uint8_t>> romStorage;
    std::vector<std::pair<uint32_t, uint32_t>> mapped;
    bool flashReadRights = true;
};

}  // namespace lpcsim
