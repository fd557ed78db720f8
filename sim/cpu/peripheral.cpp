// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/peripheral.h"

#include <cstdio>

namespace lpcsim {

std::string hex32(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

void PeripheralSpace::add(uint32_t base, uint32_t size, Peripheral &block)
{
    blocks.push_back({base, size, &block});
}

const PeripheralSpace::Block *PeripheralSpace::find(uint32_t address) const
{
    for (const Block &b : blocks)
        if (address - b.base < b.size)
            return &b;
    return nullptr;
}

void PeripheralSpace::checkAccessAgainst(svd::Family family)
{
    table.clear();
    for (const svd::Register &r : svd::kRegisters) {
        if (r.family != family)
            continue;
        TableEntry &e = table[r.address];
        e.access |= r.access;
        e.names += (e.names.empty() ? "" : "/") + std::string(r.peripheral) + "." + r.name;
    }
}

void PeripheralSpace::checkAccess(uint32_t address, svd::Access wanted)
{
    auto it = table.find(address);
    if (it == table.end() || (it->second.access & wanted) || (it->second.reported & wanted))
        return;
    it->second.reported |= wanted;
    core.error(std::string(wanted == svd::W ? "write to read-only" : "read of write-only") + " register " +
               it->second.names + " at " + hex32(address));
}

uint32_t PeripheralSpace::read(uint32_t address, unsigned size)
{
    ++serial;
    const uint32_t aligned = address & ~3u;
    checkAccess(aligned, svd::R);
    const unsigned shift = (address & 3u) * 8;
    uint32_t value = 0;
    const Block *b = find(aligned);
    if (!b || !b->peripheral->read(aligned - b->base, &value)) {
        value = 0;
        if (!unknownReads[aligned]) {
            unknownReads[aligned] = true;
            core.note("read of unmodelled peripheral register " + hex32(aligned) + " gives 0");
        }
    }
    value >>= shift;
    if (size < 4)
        value &= (1u << (size * 8)) - 1;
    return value;
}

void PeripheralSpace::write(uint32_t address, unsigned size, uint32_t value)
{
    ++serial;
    const uint32_t aligned = address & ~3u;
    if (size < 4)
        value &= (1u << (size * 8)) - 1;
    value <<= (address & 3u) * 8;
    checkAccess(aligned, svd::W);
    const Block *b = find(aligned);
    if (!b || !b->peripheral->write(aligned - b->base, value))
        noteUnknownWrite(aligned, value);
    core.progress();
}

void PeripheralSpace::noteUnknownWrite(uint32_t address, uint32_t value)
{
    // A loop writing one register must not flood the report.
    constexpr unsigned kNotesPerRegister = 8;
    unsigned &count = unknownWrites[address];
    if (count < kNotesPerRegister)
        core.note("write " + hex32(value) + " to unmodelled peripheral register " + hex32(address));
    else if (count == kNotesPerRegister)
        core.note("further writes to " + hex32(address) + " not reported");
    ++count;
}

uint32_t RegisterFile::get(uint32_t offset, uint32_t resetValue) const
{
    auto it = values.find(offset);
    return it == values.end() ? resetValue : it->second;
}

bool GatedRegisters::read(uint32_t offset, uint32_t *value)
{
    *value = checkClocked() ? get(offset) : 0;
    return true;
}

bool GatedRegisters::write(uint32_t offset, uint32_t value)
{
    if (checkClocked())
        set(offset, value);
    return true;
}

bool GatedRegisters::checkClocked()
{
    if (clocked())
        return true;
    core.stop(RunState::Faulted, clockOffText);
    return false;
}

}  // namespace lpcsim
