// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/memory_layout.h"

#include <algorithm>

#include "sim/cpu/core_services.h"

namespace lpcsim {

bool MemoryLayout::overlapsMapped(uint32_t base, uint32_t size) const
{
    for (const auto &m : mapped)
        if (uint64_t(base) < uint64_t(m.first) + m.second && uint64_t(m.first) < uint64_t(base) + size)
            return true;
    return false;
}

bool MemoryLayout::place(MemoryRegion storage, bool writable, bool isFlash, std::string *error)
{
    if (storage.size == 0)
        return true;
    const uint32_t page = engine.pageSize();
    const uint32_t prot = UC_PROT_READ | UC_PROT_EXEC | (writable ? UC_PROT_WRITE : 0);
    Area area;
    area.storage = storage;
    area.writable = writable;
    area.flash = isFlash;
    area.direct = storage.base % page == 0 && storage.size % page == 0;
    area.mapBase = storage.base / page * page;
    const uint64_t end = (uint64_t(storage.base) + storage.size + page - 1) / page * page;
    area.mapSize = uint32_t(end - area.mapBase);
    if (overlapsMapped(area.mapBase, area.mapSize)) {
        *error = "memory at " + hex32(storage.base) + " overlaps another region at page granularity";
        return false;
    }
    uc_err err;
    if (area.direct) {
        err = uc_mem_map_ptr(engine.handle(), area.mapBase, area.mapSize, prot, storage.data);
    } else {
        err = uc_mem_map(engine.handle(), area.mapBase, area.mapSize, prot);
        if (err == UC_ERR_OK)
            engine.write(storage.base, storage.data, storage.size);
    }
    if (err != UC_ERR_OK) {
        *error = "cannot map memory at " + hex32(storage.base) + ": " + Engine::errorText(err);
        return false;
    }
    mapped.emplace_back(area.mapBase, area.mapSize);
    areas.push_back(area);
    return true;
}

bool MemoryLayout::addRam(const MemoryRegion &region, std::string *error)
{
    ram.push_back(region);
    return place(region, true, false, error);
}

bool MemoryLayout::addFlash(const MemoryRegion &region, uint32_t skipBelow, std::string *error)
{
    flash.push_back(region);
    MemoryRegion part = region;
    if (part.base < skipBelow) {
        const uint32_t skip = std::min(skipBelow - part.base, part.size);
        part.base += skip;
        part.data += skip;
        part.size -= skip;
    }
    return place(part, false, true, error);
}

bool MemoryLayout::addRom(uint32_t base, std::vector<uint8_t> contents, std::string *error)
{
    romStorage.push_back(std::move(contents));
    std::vector<uint8_t> &bytes = romStorage.back();
    return place({base, bytes.data(), uint32_t(bytes.size())}, false, false, error);
}

bool MemoryLayout::addComposedPage(uint32_t base, uint32_t size, std::string *error)
{
    const uc_err err = uc_mem_map(engine.handle(), base, size, UC_PROT_READ | UC_PROT_EXEC);
    if (err != UC_ERR_OK) {
        *error = "cannot map memory at " + hex32(base) + ": " + Engine::errorText(err);
        return false;
    }
    mapped.emplace_back(base, size);
    return true;
}

bool MemoryLayout::isRam(uint32_t address, uint32_t size) const
{
    for (const MemoryRegion &r : ram)
        if (address >= r.base && uint64_t(address) + size <= uint64_t(r.base) + r.size)
            return true;
    return false;
}

bool MemoryLayout::isExecutable(uint32_t address) const
{
    for (const Area &a : areas)
        if (address - a.storage.base < a.storage.size)
            return true;
    return false;
}

const MemoryRegion *MemoryLayout::ramAround(uint32_t address) const
{
    for (const MemoryRegion &r : ram)
        if (address - r.base < r.size)
            return &r;
    return ram.empty() ? nullptr : &ram.front();
}

const MemoryRegion *MemoryLayout::flashAt(uint32_t address) const
{
    for (const MemoryRegion &r : flash)
        if (address - r.base < r.size)
            return &r;
    return nullptr;
}

const uint8_t *MemoryLayout::hostView(uint32_t address, uint32_t size) const
{
    for (const Area &a : areas) {
        if (!a.direct && a.writable)
            continue;  // the engine holds the current bytes
        if (address >= a.storage.base && uint64_t(address) + size <= uint64_t(a.storage.base) + a.storage.size)
            return a.storage.data + (address - a.storage.base);
    }
    return nullptr;
}

void MemoryLayout::storageFromEngine()
{
    for (const Area &a : areas)
        if (!a.direct && a.writable)
            engine.read(a.storage.base, a.storage.data, a.storage.size);
}

void MemoryLayout::flashToEngine()
{
    for (const Area &a : areas)
        if (!a.direct && a.flash)
            engine.write(a.storage.base, a.storage.data, a.storage.size);
}

void MemoryLayout::forgetFlashCode()
{
    for (const Area &a : areas)
        if (a.flash)
            engine.forgetCode(a.mapBase, a.mapSize);
}

void MemoryLayout::setFlashReadable(bool readable)
{
    if (readable == flashReadRights)
        return;
    flashReadRights = readable;
    for (const Area &a : areas)
        if (a.flash)
            uc_mem_protect(engine.handle(), a.mapBase, a.mapSize, readable ? UC_PROT_READ | UC_PROT_EXEC : UC_PROT_NONE);
}

}  // namespace lpcsim
