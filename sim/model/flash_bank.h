// SPDX-License-Identifier: GPL-2.0-or-later
// One bank of on-chip flash: sectors, the prepare state of each sector, and the write rule of
// NXP's ECC flash (a write may only clear bits; a 16-byte line is written once per erase).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/chip_model.h"

namespace lpcsim {

class FlashBank {
public:
    explicit FlashBank(const BankLayout &layout);

    const std::string &name() const { return layout_.name; }
    uint32_t base() const { return layout_.base; }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    uint32_t sectorCount() const { return static_cast<uint32_t>(layout_.sectorSizes.size()); }
    uint32_t sectorStart(uint32_t sector) const { return starts_[sector]; }  // offset in bank
    uint32_t sectorSize(uint32_t sector) const { return layout_.sectorSizes[sector]; }
    // Sector holding the bank offset (offset must be inside the bank).
    uint32_t sectorOf(uint32_t offset) const;
    bool contains(uint32_t address, uint32_t length) const;

    uint8_t *data() { return bytes_.data(); }
    const uint8_t *data() const { return bytes_.data(); }

    void prepare(uint32_t first, uint32_t last);
    bool prepared(uint32_t first, uint32_t last) const;
    void unprepareAll();
    void erase(uint32_t first, uint32_t last);
    // Erases [offset, offset + length) of the bank (whole pages).
    void eraseRange(uint32_t offset, uint32_t length);
    // Programs bytes at a bank offset: flash = flash AND data. Returns false when a 16-byte line
    // that already holds programmed data is programmed again (ECC flash forbids it).
    bool program(uint32_t offset, const uint8_t *data, uint32_t length);
    // First offset (from the start of sector first) of a word that is not 0xFFFFFFFF, or -1.
    long firstNonBlank(uint32_t first, uint32_t last) const;

    void fill(uint8_t value);
    void fillPattern(uint32_t seed);  // "old firmware" contents for a chip that is not new

private:
    BankLayout layout_;
    std::vector<uint32_t> starts_;
    std::vector<uint8_t> bytes_;
    std::vector<bool> prepared_;
    std::vector<bool> lineWritten_;  // per 16-byte line since the last erase
};

}  // namespace lpcsim
