// SPDX-License-Identifier: GPL-2.0-or-later
// LPC22xx external memory controller bank 0 (0x80000000) with the x8 SST39VF flash on it,
// and the bank configuration registers BCFG0..3 at 0xFFE00000.
#pragma once
#include <cstdint>
#include <memory>

#include "sim/cpu/peripheral.h"
#include "sim/family/lpc2xxx/sst39vf.h"

namespace lpcsim {

class Lpc2xxxEmc : public Peripheral {
public:
    static constexpr uint32_t kRegisterBase = 0xFFE00000;
    static constexpr uint32_t kRegisterSize = 0x10;
    static constexpr uint32_t kBank0 = 0x80000000;
    static constexpr uint32_t kBankSize = 0x01000000;

    Lpc2xxxEmc(CoreServices &core, MemoryRegion flash, uint8_t deviceId);

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

    // Accesses to bank 0; wider accesses become byte cycles, lowest address first.
    uint32_t bankRead(uint32_t offset, unsigned size);
    void bankWrite(uint32_t offset, unsigned size, uint32_t value);

private:
    bool busWidthMatches();

    CoreServices &core;
    Sst39vf flash;
    // Reset value: IDCY 15, WST1 31, WST2 31; MW from the boot pins, 8 bits on this board.
    uint32_t bcfg[4] = {0x0000FBEF, 0x0000FBEF, 0x0000FBEF, 0x0000FBEF};
    bool notedWidth = false;
};

}  // namespace lpcsim
