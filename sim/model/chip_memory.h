// SPDX-License-Identifier: GPL-2.0-or-later
// Everything the chip stores: RAM blocks, on-chip flash banks and the external NOR flash, with
// the flash operations that the ROM's ISP commands and its IAP entry share (prepare, erase,
// copy RAM to flash, blank check, compare) and their NXP status codes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/cpu/chip_bus.h"
#include "sim/model/chip_model.h"
#include "sim/model/flash_bank.h"

namespace lpcsim {

// What erasing and programming the on-chip flash cost on the chip's clock.
struct FlashTime {
    uint32_t erases = 0;          // erase operations (one may cover several sectors)
    uint32_t sectorsErased = 0;
    uint64_t eraseMicros = 0;
    uint64_t bytesProgrammed = 0;
    uint64_t programMicros = 0;
};

class ChipMemory {
public:
    enum class Contents { Blank, OldFirmware };
    using ErrorSink = std::function<void(const std::string &)>;
    using BusySink = std::function<void(int64_t micros)>;

    ChipMemory(const ChipModel &model, Contents initial, ErrorSink errors);

    const ChipModel &model() const { return model_; }
    std::vector<MemoryRegion> ramRegions();
    std::vector<std::unique_ptr<FlashBank>> &banks() { return banks_; }
    MemoryRegion externalFlash();
    uint8_t externalFlashDeviceId() const { return model_.sstDeviceId; }

    bool isRam(uint32_t address, uint32_t length) const;
    FlashBank *bankAt(uint32_t address, uint32_t length);
    FlashBank *bank(uint32_t index);  // nullptr when there is no such bank
    // Reads any mapped memory (RAM, flash, external flash); false when a byte is unmapped.
    bool read(uint32_t address, uint32_t length, uint8_t *out) const;
    bool writeRam(uint32_t address, const uint8_t *data, uint32_t length);

    uint32_t prepare(uint32_t first, uint32_t last, uint32_t bank);
    uint32_t erase(uint32_t first, uint32_t last, uint32_t bank);
    // Page erase (LPC8xx "X" / IAP 59): the sectors holding the pages must be prepared.
    uint32_t erasePages(uint32_t first, uint32_t last);
    uint32_t copyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t length);
    uint32_t blankCheck(uint32_t first, uint32_t last, uint32_t bank, uint32_t *offset,
                        uint32_t *contents);
    uint32_t compare(uint32_t address1, uint32_t address2, uint32_t length, uint32_t *mismatch);

    // A copy that the chip reports done but does not keep where it was asked (fault switches
    // flash-lost, flash-misplaced): the copy numbered copyNumber (from 1, ISP C and IAP 51
    // alike) lands as usual, so a compare right after it agrees; settleWrites (called when the
    // ROM has answered C, or the RAM program sends its next byte) then takes the bytes away
    // again, and with misplaced programs them one copy size further on.
    enum class WriteFault { None, Lost, Misplaced };
    void setWriteFault(WriteFault kind, int copyNumber);
    void settleWrites();

    // Told how long each erase or copy keeps the flash (and the chip) busy.
    void setBusySink(BusySink sink) { busy_ = std::move(sink); }
    const FlashTime &flashTime() const { return time_; }

    // The boot ROM's valid-user-code test on the memory it would boot from.
    bool userCodeValid() const;
    // The code read protection word in the bank the ROM boots from (0xFFFFFFFF without one).
    uint32_t crpWord() const;
    // Initial contents of a chip that comes back protected: word at the CRP address and the
    // vector checksum made valid, as the program that set the level left them.
    void stampProtectedProgram(uint32_t word);
    void setBootBank(uint32_t bank) { bootBank_ = bank; }

private:
    struct RamBlock {
        uint32_t base;
        std::vector<uint8_t> bytes;
    };
    uint32_t checkSectors(uint32_t first, uint32_t last, uint32_t bank, FlashBank **out);
    void spend(int64_t micros);
    const uint8_t *find(uint32_t address, uint32_t length) const;

    ChipModel model_;
    ErrorSink errors_;
    BusySink busy_;
    FlashTime time_;
    std::vector<RamBlock> ram_;
    std::vector<std::unique_ptr<FlashBank>> banks_;
    std::vector<uint8_t> external_;
    uint32_t bootBank_ = 0;
    WriteFault writeFault_ = WriteFault::None;
    int writeFaultCopy_ = 0;
    int copies_ = 0;
    struct UnsettledCopy {
        FlashBank *bank = nullptr;  // nullptr: none
        uint32_t offset = 0;
        std::vector<uint8_t> before, written;
    } unsettled_;
};

}  // namespace lpcsim
