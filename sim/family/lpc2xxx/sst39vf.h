// SPDX-License-Identifier: GPL-2.0-or-later
// SST39VF512/010/020/040 x8 parallel NOR flash: JEDEC software ID, byte program, sector and
// chip erase, and the DQ7 data polling / DQ6 toggle status while an operation runs.
// Addresses are chip addresses; the x8 part sits on an 8-bit bus, so they equal CPU offsets.
#pragma once
#include <cstdint>
#include <string>

#include "sim/cpu/chip_bus.h"

namespace lpcsim {

class Sst39vf {
public:
    static constexpr uint8_t kMakerId = 0xBF;
    static constexpr uint32_t kSectorSize = 4096;
    // Busy time counted in status reads: enough that a program which skips the completion
    // wait reads status instead of data, short enough for polling loops.
    static constexpr unsigned kProgramBusyReads = 2;
    static constexpr unsigned kSectorEraseBusyReads = 6;
    static constexpr unsigned kChipEraseBusyReads = 12;

    Sst39vf(MemoryRegion storage, uint8_t deviceId);

    uint8_t read(uint32_t address);
    void write(uint32_t address, uint8_t data);
    // What the last write did when it was worth reporting, cleared on reading.
    std::string takeEvent();
    bool busy() const { return busyReads != 0; }

private:
    enum class Step { Idle, Unlocked1, Unlocked2, ProgramArmed, EraseArmed, EraseUnlocked1, EraseUnlocked2 };
    static uint32_t commandAddress(uint32_t address) { return address & 0x7FFF; }  // A14..A0
    void startBusy(unsigned reads, bool erasing, uint8_t programmed);
    void command(uint32_t address, uint8_t data);

    MemoryRegion storage;
    uint8_t deviceId;
    Step step = Step::Idle;
    bool idMode = false;
    unsigned busyReads = 0;
    bool busyErasing = false;
    uint8_t busyData = 0;
    uint8_t toggle = 0;
    std::string event;
};

}  // namespace lpcsim
