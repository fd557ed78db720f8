// SPDX-License-Identifier: GPL-2.0-or-later
// A block of memory-mapped registers, and the router that hands each access in the
// peripheral address space to the block that owns it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/cpu/core_services.h"
#include "sim/svd/register_table.h"

namespace lpcsim {

class Peripheral {
public:
    virtual ~Peripheral() = default;
    // offset is relative to the block base and word aligned; false: no such register here,
    // the router then treats the access as one to an unmodelled register.
    virtual bool read(uint32_t offset, uint32_t *value) = 0;
    virtual bool write(uint32_t offset, uint32_t value) = 0;
};

class PeripheralSpace {
public:
    explicit PeripheralSpace(CoreServices &core) : core(core) {}
    void add(uint32_t base, uint32_t size, Peripheral &block);
    // From now on a read of a write-only or a write of a read-only register of the family's
    // register table is an error in the report (silicon ignores the write, reads garbage).
    void checkAccessAgainst(svd::Family family);

    uint32_t read(uint32_t address, unsigned size);
    void write(uint32_t address, unsigned size, uint32_t value);
    uint64_t accessSerial() const { return serial; }

private:
    struct Block {
        uint32_t base;
        uint32_t size;
        Peripheral *peripheral;
    };
    const Block *find(uint32_t address) const;
    void noteUnknownWrite(uint32_t address, uint32_t value);
    void checkAccess(uint32_t address, svd::Access wanted);

    CoreServices &core;
    std::vector<Block> blocks;
    uint64_t serial = 0;
    std::map<uint32_t, unsigned> unknownWrites;
    std::map<uint32_t, bool> unknownReads;
    struct TableEntry {
        uint8_t access = 0;  // svd::Access of all registers at the address together
        std::string names;
        uint8_t reported = 0;
    };
    std::map<uint32_t, TableEntry> table;
};

// Registers that only keep what is written, for blocks where the program's values matter
// to no one but the program itself (pin modes, interrupt priorities...).
class RegisterFile {
public:
    uint32_t get(uint32_t offset, uint32_t resetValue = 0) const;
    void set(uint32_t offset, uint32_t value) { values[offset] = value; }

private:
    std::map<uint32_t, uint32_t> values;
};

// A block of such registers behind a clock gate (pin configuration, switch matrix): with the
// block's clock off, any access stops the core with clockOffText.
class GatedRegisters : public Peripheral {
public:
    GatedRegisters(CoreServices &core, std::function<bool()> clocked, std::string clockOffText)
        : core(core), clocked(std::move(clocked)), clockOffText(std::move(clockOffText))
    {
    }
    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

protected:
    virtual uint32_t resetValue(uint32_t offset) const = 0;
    uint32_t get(uint32_t offset) const { return regs.get(offset, resetValue(offset)); }
    void set(uint32_t offset, uint32_t value) { regs.set(offset, value); }

private:
    bool checkClocked();

    CoreServices &core;
    std::function<bool()> clocked;
    std::string clockOffText;
    RegisterFile regs;
};

}  // namespace lpcsim
