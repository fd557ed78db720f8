// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/model/chip_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sim/model/return_codes.h"

namespace lpcsim {

namespace {
constexpr uint32_t kExternalBase = 0x80000000;

uint32_t word(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}
}  // namespace

ChipMemory::ChipMemory(const ChipModel &model, Contents initial, ErrorSink errors)
    : model_(model), errors_(std::move(errors))
{
    for (const auto &r : model_.ram)
        ram_.push_back({r.base, std::vector<uint8_t>(r.size, 0)});
    uint32_t seed = model_.partId ^ 0x5EED1234;
    for (const auto &b : model_.banks) {
        banks_.push_back(std::make_unique<FlashBank>(b));
        if (initial == Contents::OldFirmware)
            banks_.back()->fillPattern(seed += 0x9E3779B9);
    }
    if (model_.externalFlash) {
        external_.assign(sstSizeForDevice(model_.sstDeviceId), 0xFF);
        if (initial == Contents::OldFirmware) {
            uint32_t x = seed | 1;
            for (auto &byte : external_) {
                x = x * 1103515245u + 12345u;
                byte = static_cast<uint8_t>(x >> 16);
            }
        }
    }
}

std::vector<MemoryRegion> ChipMemory::ramRegions()
{
    std::vector<MemoryRegion> regions;
    for (auto &block : ram_)
        regions.push_back({block.base, block.bytes.data(), static_cast<uint32_t>(block.bytes.size())});
    return regions;
}

MemoryRegion ChipMemory::externalFlash()
{
    if (external_.empty())
        return {};
    return {kExternalBase, external_.data(), static_cast<uint32_t>(external_.size())};
}

bool ChipMemory::isRam(uint32_t address, uint32_t length) const
{
    for (const auto &block : ram_) {
        if (address >= block.base
            && static_cast<uint64_t>(address - block.base) + length <= block.bytes.size())
            return true;
    }
    return false;
}

FlashBank *ChipMemory::bankAt(uint32_t address, uint32_t length)
{
    for (auto &b : banks_)
        if (b->contains(address, length))
            return b.get();
    return nullptr;
}

FlashBank *ChipMemory::bank(uint32_t index)
{
    return index < banks_.size() ? banks_[index].get() : nullptr;
}

const uint8_t *ChipMemory::find(uint32_t address, uint32_t length) const
{
    for (const auto &block : ram_) {
        if (address >= block.base
            && static_cast<uint64_t>(address - block.base) + length <= block.bytes.size())
            return block.bytes.data() + (address - block.base);
    }
    for (const auto &b : banks_)
        if (b->contains(address, length))
            return b->data() + (address - b->base());
    if (!external_.empty() && address >= kExternalBase
        && static_cast<uint64_t>(address - kExternalBase) + length <= external_.size())
        return external_.data() + (address - kExternalBase);
    return nullptr;
}

bool ChipMemory::read(uint32_t address, uint32_t length, uint8_t *out) const
{
    const uint8_t *p = find(address, length);
    if (!p)
        return false;
    if (length > 0)  // "M a b 0" and "S a 0" hand an empty buffer, whose pointer may be null
        std::memcpy(out, p, length);
    return true;
}

bool ChipMemory::writeRam(uint32_t address, const uint8_t *data, uint32_t length)
{
    for (auto &block : ram_) {
        if (address >= block.base
            && static_cast<uint64_t>(address - block.base) + length <= block.bytes.size()) {
            std::memcpy(block.bytes.data() + (address - block.base), data, length);
            return true;
        }
    }
    return false;
}

uint32_t ChipMemory::checkSectors(uint32_t first, uint32_t last, uint32_t bankIndex, FlashBank **out)
{
    FlashBank *b = bank(model_.bankArgument ? bankIndex : 0);
    if (!b)
        return banks_.empty() ? INVALID_COMMAND : PARAM_ERROR;
    if (first > last || last >= b->sectorCount())
        return INVALID_SECTOR;
    *out = b;
    return CMD_SUCCESS;
}

void ChipMemory::spend(int64_t micros)
{
    if (busy_ && micros > 0)
        busy_(micros);
}

uint32_t ChipMemory::prepare(uint32_t first, uint32_t last, uint32_t bankIndex)
{
    FlashBank *b = nullptr;
    const uint32_t status = checkSectors(first, last, bankIndex, &b);
    if (status == CMD_SUCCESS)
        b->prepare(first, last);
    return status;
}

uint32_t ChipMemory::erase(uint32_t first, uint32_t last, uint32_t bankIndex)
{
    FlashBank *b = nullptr;
    const uint32_t status = checkSectors(first, last, bankIndex, &b);
    if (status != CMD_SUCCESS)
        return status;
    if (!b->prepared(first, last))
        return SECTOR_NOT_PREPARED_FOR_WRITE_OPERATION;
    b->erase(first, last);
    for (auto &each : banks_)
        each->unprepareAll();
    ++time_.erases;
    time_.sectorsErased += last - first + 1;
    time_.eraseMicros += model_.eraseMicros;
    spend(model_.eraseMicros);
    return CMD_SUCCESS;
}

uint32_t ChipMemory::erasePages(uint32_t first, uint32_t last)
{
    FlashBank *b = bank(0);
    const uint32_t page = model_.pageBytes;
    if (!b || page == 0)
        return INVALID_COMMAND;
    if (first > last || last >= b->size() / page)
        return INVALID_SECTOR;
    if (!b->prepared(b->sectorOf(first * page), b->sectorOf((last + 1) * page - 1)))
        return SECTOR_NOT_PREPARED_FOR_WRITE_OPERATION;
    b->eraseRange(first * page, (last - first + 1) * page);
    for (auto &each : banks_)
        each->unprepareAll();
    ++time_.erases;
    time_.eraseMicros += model_.eraseMicros;
    spend(model_.eraseMicros);
    return CMD_SUCCESS;
}

uint32_t ChipMemory::copyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t length)
{
    if (banks_.empty())
        return INVALID_COMMAND;
    if (flashAddress % model_.copyAlign != 0)
        return DST_ADDR_ERROR;
    if (ramAddress % 4 != 0)
        return SRC_ADDR_ERROR;
    if (std::find(model_.copySizes.begin(), model_.copySizes.end(), length) == model_.copySizes.end())
        return COUNT_ERROR;
    FlashBank *b = bankAt(flashAddress, length);
    if (!b)
        return DST_ADDR_NOT_MAPPED;
    if (!isRam(ramAddress, length))
        return SRC_ADDR_NOT_MAPPED;
    const uint32_t offset = flashAddress - b->base();
    if (!b->prepared(b->sectorOf(offset), b->sectorOf(offset + length - 1)))
        return SECTOR_NOT_PREPARED_FOR_WRITE_OPERATION;
    const uint8_t *source = find(ramAddress, length);
    settleWrites();
    if (writeFault_ != WriteFault::None && ++copies_ == writeFaultCopy_)
        unsettled_ = {b, offset, std::vector<uint8_t>(b->data() + offset, b->data() + offset + length),
                      std::vector<uint8_t>(source, source + length)};
    if (!b->program(offset, source, length))
        errors_("flash line at " + hex(flashAddress) + ".." + hex(flashAddress + length - 1)
                + " programmed again without an erase (ECC flash allows one write per 16-byte line)");
    for (auto &each : banks_)
        each->unprepareAll();
    const uint32_t unit = std::max(1u, model_.programUnitBytes);
    const int64_t micros = int64_t{(length + unit - 1) / unit} * model_.programUnitMicros;
    time_.bytesProgrammed += length;
    time_.programMicros += static_cast<uint64_t>(micros);
    spend(micros);
    return CMD_SUCCESS;
}

void ChipMemory::setWriteFault(WriteFault kind, int copyNumber)
{
    writeFault_ = kind;
    writeFaultCopy_ = copyNumber;
}

void ChipMemory::settleWrites()
{
    FlashBank *b = unsettled_.bank;
    if (!b)
        return;
    unsettled_.bank = nullptr;
    const uint32_t length = static_cast<uint32_t>(unsettled_.written.size());
    std::copy(unsettled_.before.begin(), unsettled_.before.end(), b->data() + unsettled_.offset);
    if (writeFault_ != WriteFault::Misplaced)
        return;
    const uint32_t to = unsettled_.offset + 2 * length <= b->size() ? unsettled_.offset + length
                                                                     : unsettled_.offset - length;
    for (uint32_t i = 0; i < length; ++i)
        b->data()[to + i] &= unsettled_.written[i];  // programming only clears bits
}

uint32_t ChipMemory::blankCheck(uint32_t first, uint32_t last, uint32_t bankIndex, uint32_t *offset,
                                uint32_t *contents)
{
    FlashBank *b = nullptr;
    const uint32_t status = checkSectors(first, last, bankIndex, &b);
    if (status != CMD_SUCCESS)
        return status;
    const long at = b->firstNonBlank(first, last);
    if (at < 0)
        return CMD_SUCCESS;
    *offset = static_cast<uint32_t>(at);
    *contents = word(b->data() + b->sectorStart(first) + at);
    return SECTOR_NOT_BLANK;
}

uint32_t ChipMemory::compare(uint32_t address1, uint32_t address2, uint32_t length, uint32_t *mismatch)
{
    if (address1 % 4 != 0)
        return DST_ADDR_ERROR;
    if (address2 % 4 != 0)
        return SRC_ADDR_ERROR;
    if (length % 4 != 0)
        return COUNT_ERROR;
    const uint8_t *a = find(address1, length);
    if (!a)
        return DST_ADDR_NOT_MAPPED;
    const uint8_t *b = find(address2, length);
    if (!b)
        return SRC_ADDR_NOT_MAPPED;
    for (uint32_t i = 0; i < length; i += 4) {
        if (std::memcmp(a + i, b + i, 4) != 0) {
            *mismatch = i;
            return COMPARE_ERROR;
        }
    }
    return CMD_SUCCESS;
}

bool ChipMemory::userCodeValid() const
{
    const uint8_t *vectors = nullptr;
    if (!banks_.empty()) {
        const FlashBank &b = *banks_[std::min<size_t>(bootBank_, banks_.size() - 1)];
        vectors = b.data();
    } else if (!external_.empty()) {
        vectors = external_.data();
    }
    if (!vectors)
        return false;
    uint32_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += word(vectors + 4 * i);
    return sum == 0;
}

uint32_t ChipMemory::crpWord() const
{
    if (banks_.empty() || model_.crpOffset == 0)
        return 0xFFFFFFFF;
    const FlashBank &b = *banks_[std::min<size_t>(bootBank_, banks_.size() - 1)];
    return word(b.data() + model_.crpOffset);
}

void ChipMemory::stampProtectedProgram(uint32_t crp)
{
    if (banks_.empty() || model_.crpOffset == 0)
        return;
    uint8_t *flash = banks_[std::min<size_t>(bootBank_, banks_.size() - 1)]->data();
    auto put = [flash](uint32_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            flash[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put(model_.crpOffset, crp);
    put(model_.checksumSlot, 0);
    uint32_t sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += word(flash + 4 * i);
    put(model_.checksumSlot, 0u - sum);
}

}  // namespace lpcsim
