// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_bus.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "sim/family/families.h"

namespace lpcsim_test {

using lpcsim::CoreFamily;
using lpcsim::CpuKind;
using lpcsim::MemoryRegion;
using lpcsim::RunState;

namespace {
constexpr uint32_t K = 1024;

// The boot ROM's IAP set: LPC2xxx without the unique ID call, the Cortex-M parts with it,
// LPC18xx/43xx with IAP 49 first and a bank number.
CoreFamily lpc2xxx(lpcsim::MachineFactory machine)
{
    CoreFamily f;
    f.cpu = CpuKind::Arm7tdmi;
    f.machine = machine;
    return f;
}

CoreFamily cortexM(CpuKind cpu, lpcsim::MachineFactory machine, bool banked = false)
{
    CoreFamily f;
    f.cpu = cpu;
    f.machine = machine;
    f.uniqueIdCall = true;
    f.bankArgument = f.iapInitFirst = f.flashConfigWord = banked;
    return f;
}
constexpr uint32_t CMD_SUCCESS = 0, SRC_ADDR_ERROR = 2, DST_ADDR_ERROR = 3, SRC_ADDR_NOT_MAPPED = 4,
                   DST_ADDR_NOT_MAPPED = 5, COUNT_ERROR = 6, INVALID_SECTOR = 7, SECTOR_NOT_BLANK = 8,
                   SECTOR_NOT_PREPARED = 9, COMPARE_ERROR = 10;
}  // namespace

TestChip TestChip::lpc2148()
{
    TestChip c;
    c.family = lpc2xxx(lpcsim::makeLpc21xxMachine);
    c.ram = {{0x40000000, 32 * K}};
    c.flash = {{0x00000000, 512 * K}};
    return c;
}

TestChip TestChip::lpc2378()
{
    TestChip c;
    c.family = lpc2xxx(lpcsim::makeLpc23xxMachine);
    c.partId = 0x1700FD25;
    c.ram = {{0x40000000, 32 * K}};
    c.flash = {{0x00000000, 512 * K}};
    return c;
}

TestChip TestChip::lpc2210()
{
    TestChip c;
    c.family = lpc2xxx(lpcsim::makeLpc21xxMachine);
    c.partId = 0x0301FF12;
    c.ram = {{0x40000000, 16 * K}};
    c.externalFlashSize = 128 * K;
    c.externalFlashId = 0xD5;
    return c;
}

TestChip TestChip::lpc4357()
{
    TestChip c;
    c.family = cortexM(CpuKind::CortexM4, lpcsim::makeLpc43xxMachine, true);
    c.partId = 0xA001C830;
    c.flashConfig = 0x00;
    c.ram = {{0x10000000, 32 * K}, {0x10080000, 40 * K}, {0x20000000, 64 * K}};
    c.flash = {{0x1A000000, 512 * K}, {0x1B000000, 512 * K}};
    c.sectorSize = 8 * K;
    c.setup.ispUart = 3;
    return c;
}

TestChip TestChip::lpc1768()
{
    TestChip c;
    c.family = cortexM(CpuKind::CortexM3, lpcsim::makeLpc17xxMachine);
    c.partId = 0x26013F37;
    c.ram = {{0x10000000, 32 * K}, {0x2007C000, 32 * K}};
    c.flash = {{0x00000000, 512 * K}};
    c.setup.maxCoreClockHz = 100000000;
    c.bootRomWindow = 512;
    return c;
}

TestChip TestChip::lpc1343()
{
    TestChip c;
    c.family = cortexM(CpuKind::CortexM3, lpcsim::makeLpc13xxMachine);
    c.partId = 0x3D00002B;
    c.ram = {{0x10000000, 8 * K}};
    c.flash = {{0x00000000, 32 * K}};
    c.setup.maxCoreClockHz = 72000000;
    c.bootRomWindow = 512;
    return c;
}

TestChip TestChip::lpc1114()
{
    TestChip c;
    c.family = cortexM(CpuKind::CortexM0, lpcsim::makeLpc11xxMachine);
    c.partId = 0x2540102B;
    c.ram = {{0x10000000, 8 * K}};
    c.flash = {{0x00000000, 32 * K}};
    c.setup.maxCoreClockHz = 50000000;
    c.bootRomWindow = 512;
    return c;
}

TestChip TestChip::lpc812()
{
    TestChip c;
    c.family = cortexM(CpuKind::CortexM0Plus, lpcsim::makeLpc8xxMachine);
    c.partId = 0x00008122;
    c.ram = {{0x10000000, 4 * K}};
    c.flash = {{0x00000000, 16 * K}};
    c.sectorSize = 1 * K;
    c.setup.maxCoreClockHz = 30000000;
    return c;
}

TestChip TestChip::lpc1857()
{
    TestChip c = lpc4357();
    c.family = cortexM(CpuKind::CortexM3, lpcsim::makeLpc18xxMachine, true);
    c.partId = 0xF001D830;
    c.setup.ispUart = 0;
    c.setup.maxCoreClockHz = 180000000;
    return c;
}

uint8_t *TestBus::allocate(uint32_t size, uint8_t fill)
{
    constexpr size_t kAlign = 4096;
    const size_t total = (size + 2 * kAlign) / kAlign * kAlign;
    Block b;
    b.base = static_cast<uint8_t *>(std::aligned_alloc(kAlign, total));
    b.data = b.base;
    std::memset(b.base, fill, total);
    blocks.push_back(b);
    return b.data;
}

TestBus::TestBus(const TestChip &chip) : chip(chip)
{
    for (const auto &r : chip.ram) {
        const uint32_t size = chip.oddSizedRam ? r.second - 512 : r.second;
        ramRegions.push_back({r.first, allocate(size, 0), size});
    }
    uint32_t sectors = 0;
    for (const auto &f : chip.flash) {
        flashRegions.push_back({f.first, allocate(f.second, 0xFF), f.second});
        sectors += f.second / chip.sectorSize;
    }
    prepared.assign(sectors, false);
    if (chip.externalFlashSize)
        external = {0x80000000, allocate(chip.externalFlashSize, 0xFF), chip.externalFlashSize};
}

TestBus::~TestBus()
{
    for (Block &b : blocks)
        std::free(b.base);
}

bool TestBus::load(uint32_t address, const std::vector<uint8_t> &image)
{
    if (!inRam(address, uint32_t(image.size())))
        return false;
    std::memcpy(at(address), image.data(), image.size());
    return true;
}

uint8_t *TestBus::at(uint32_t address)
{
    for (const MemoryRegion &r : ramRegions)
        if (address - r.base < r.size)
            return r.data + (address - r.base);
    for (const MemoryRegion &r : flashRegions)
        if (address - r.base < r.size)
            return r.data + (address - r.base);
    if (external.size && address - external.base < external.size)
        return external.data + (address - external.base);
    return nullptr;
}

uint32_t TestBus::word(uint32_t address)
{
    uint32_t value = 0;
    if (uint8_t *p = at(address))
        std::memcpy(&value, p, 4);
    return value;
}

std::string TestBus::allNotes() const
{
    std::string all;
    for (const std::string &n : notes)
        all += n + "\n";
    return all;
}

bool TestBus::inRam(uint32_t address, uint32_t size) const
{
    for (const MemoryRegion &r : ramRegions)
        if (address >= r.base && uint64_t(address) + size <= uint64_t(r.base) + r.size)
            return true;
    return false;
}

bool TestBus::inFlash(uint32_t address, uint32_t size) const
{
    for (const MemoryRegion &r : flashRegions)
        if (address >= r.base && uint64_t(address) + size <= uint64_t(r.base) + r.size)
            return true;
    return false;
}

bool TestBus::sectorRange(uint32_t first, uint32_t last, uint32_t bank, uint32_t *begin, uint32_t *end) const
{
    if (bank >= flashRegions.size() || first > last)
        return false;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < bank; ++i)
        offset += flashRegions[i].size / chip.sectorSize;
    if (last >= flashRegions[bank].size / chip.sectorSize)
        return false;
    *begin = offset + first;
    *end = offset + last;
    return true;
}

uint32_t TestBus::iapInit()
{
    initialised = true;
    return CMD_SUCCESS;
}

uint32_t TestBus::iapPrepare(uint32_t first, uint32_t last, uint32_t bank)
{
    uint32_t b, e;
    if (!sectorRange(first, last, bank, &b, &e))
        return INVALID_SECTOR;
    for (uint32_t s = b; s <= e; ++s)
        prepared[s] = true;
    return CMD_SUCCESS;
}

uint32_t TestBus::iapCopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t bytes, uint32_t cclkKHz)
{
    copyClocks.push_back(cclkKHz);
    if (flashAddress % 256)
        return DST_ADDR_ERROR;
    if (ramAddress % 4)
        return SRC_ADDR_ERROR;
    if (bytes != 256 && bytes != 512 && bytes != 1024 && bytes != 4096)
        return COUNT_ERROR;
    if (!inFlash(flashAddress, bytes))
        return DST_ADDR_NOT_MAPPED;
    if (!inRam(ramAddress, bytes))
        return SRC_ADDR_NOT_MAPPED;
    uint32_t bank = 0;
    while (flashAddress - flashRegions[bank].base >= flashRegions[bank].size)
        ++bank;
    const uint32_t offset = flashAddress - flashRegions[bank].base;
    uint32_t b, e;
    sectorRange(offset / chip.sectorSize, (offset + bytes - 1) / chip.sectorSize, bank, &b, &e);
    for (uint32_t s = b; s <= e; ++s)
        if (!prepared[s])
            return SECTOR_NOT_PREPARED;
    uint8_t *dst = at(flashAddress);
    const uint8_t *src = at(ramAddress);
    for (uint32_t i = 0; i < bytes; ++i)
        dst[i] &= src[i];
    prepared.assign(prepared.size(), false);
    return CMD_SUCCESS;
}

uint32_t TestBus::iapErase(uint32_t first, uint32_t last, uint32_t, uint32_t bank)
{
    uint32_t b, e;
    if (!sectorRange(first, last, bank, &b, &e))
        return INVALID_SECTOR;
    for (uint32_t s = b; s <= e; ++s)
        if (!prepared[s])
            return SECTOR_NOT_PREPARED;
    std::memset(flashRegions[bank].data + first * chip.sectorSize, 0xFF, (last - first + 1) * chip.sectorSize);
    prepared.assign(prepared.size(), false);
    return CMD_SUCCESS;
}

uint32_t TestBus::iapBlankCheck(uint32_t first, uint32_t last, uint32_t bank, uint32_t *offset, uint32_t *contents)
{
    uint32_t b, e;
    if (!sectorRange(first, last, bank, &b, &e))
        return INVALID_SECTOR;
    const uint8_t *base = flashRegions[bank].data;
    for (uint32_t i = first * chip.sectorSize; i < (last + 1) * chip.sectorSize; i += 4) {
        uint32_t w;
        std::memcpy(&w, base + i, 4);
        if (w != 0xFFFFFFFF) {
            *offset = i;
            *contents = w;
            return SECTOR_NOT_BLANK;
        }
    }
    return CMD_SUCCESS;
}

uint32_t TestBus::iapCompare(uint32_t address1, uint32_t address2, uint32_t bytes, uint32_t *mismatchOffset)
{
    if ((address1 | address2) % 4)
        return address1 % 4 ? DST_ADDR_ERROR : SRC_ADDR_ERROR;
    if (bytes % 4)
        return COUNT_ERROR;
    const uint8_t *a = at(address1), *b = at(address2);
    if (!a || !at(address1 + bytes - 1))
        return DST_ADDR_NOT_MAPPED;
    if (!b || !at(address2 + bytes - 1))
        return SRC_ADDR_NOT_MAPPED;
    for (uint32_t i = 0; i < bytes; i += 4) {
        if (std::memcmp(a + i, b + i, 4) != 0) {
            *mismatchOffset = i;
            return COMPARE_ERROR;
        }
    }
    return CMD_SUCCESS;
}

bool TestBus::uartReceive(uint8_t *byte)
{
    if (input.empty())
        return false;
    *byte = input.front();
    input.pop_front();
    return true;
}

RunState drive(lpcsim::CpuSession &session, TestBus &bus, std::vector<std::string> inputs, int maxSlices,
               uint64_t slice)
{
    size_t next = 0;
    RunState state = RunState::Running;
    for (int i = 0; i < maxSlices; ++i) {
        state = session.run(slice);
        if (state == RunState::Running)
            continue;
        if (state != RunState::WaitingForInput || next == inputs.size())
            return state;
        bus.queueInput(inputs[next++]);
    }
    return state;
}

std::vector<uint8_t> targetImage(const std::string &name)
{
    std::ifstream file(std::string(LPCSIM_TARGET_DIR) + "/" + name + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const char *stateName(RunState state)
{
    switch (state) {
    case RunState::WaitingForInput: return "WaitingForInput";
    case RunState::Running: return "Running";
    case RunState::Restarted: return "Restarted";
    case RunState::Faulted: return "Faulted";
    }
    return "?";
}

}  // namespace lpcsim_test
