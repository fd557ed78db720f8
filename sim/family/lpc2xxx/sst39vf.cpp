// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/family/lpc2xxx/sst39vf.h"

#include <cstdio>
#include <cstring>

namespace lpcsim {

// Plays a byte-wide NOR flash on top of a memory region supplied by the caller. Writes that arrive
// while the chip is idle go to command(), which advances one step of the unlock sequence per write
// and ends by changing cells, switching ID mode or falling back to idle. Programming and erasing
// alter the array at once; startBusy() then makes the following reads return status instead of
// data. Busy time is counted in reads, so it is read() that ends it.
Sst39vf::Sst39vf(MemoryRegion storage, uint8_t deviceId) : storage(storage), deviceId(deviceId) {}

std::string Sst39vf::takeEvent()
{
    std::string e;
    // The swap leaves event empty, so a report is handed out once. A later event replaces one not
    // yet taken.
    e.swap(event);
    return e;
}

uint8_t Sst39vf::read(uint32_t address)
{
    // Status takes priority over ID mode and data. After programming 0x70, two reads give 0xC0 and
    // 0x80, and the third returns the cell. The busy counts are even, so toggle is back at 0 when
    // an operation ends.
    if (busyReads != 0) {
        --busyReads;
        toggle ^= 0x40;
        // DQ7: complement of the programmed bit, 0 while erasing; DQ6 toggles on every read.
        const uint8_t dq7 = busyErasing ? 0 : uint8_t(~busyData & 0x80);
        return uint8_t(dq7 | toggle);
    }
    if (idMode)
        return (address & 1) ? deviceId : kMakerId;
    return storage.data[address % storage.size];
}

void Sst39vf::startBusy(unsigned reads, bool erasing, uint8_t programmed)
{
    busyReads = reads;
    busyErasing = erasing;
    busyData = programmed;
}

void Sst39vf::write(uint32_t address, uint8_t data)
{
    if (busyReads != 0) {
        event = "external flash written while busy: ignored";
        return;
    }
    command(address % storage.size, data);
}

void Sst39vf::command(uint32_t address, uint8_t data)
{
    const uint32_t cmdAddr = commandAddress(address);
    // In ProgramArmed, 0xF0 is the byte to program, not a command.
    if (data == 0xF0 && step != Step::ProgramArmed) {
        // Software ID exit: one F0 anywhere, or the AA/55/F0 sequence.
        if (idMode)
            event = "external flash: software ID exit";
        idMode = false;
        step = Step::Idle;
        return;
    }
    switch (step) {
    case Step::Idle:
        step = (cmdAddr == 0x5555 && data == 0xAA) ? Step::Unlocked1 : Step::Idle;
        return;
    case Step::Unlocked1:
        step = (cmdAddr == 0x2AAA && data == 0x55) ? Step::Unlocked2 : Step::Idle;
        return;
    case Step::Unlocked2:
        step = Step::Idle;
        if (cmdAddr != 0x5555)
            return;
        if (data == 0xA0) {
            step = Step::ProgramArmed;
        } else if (data == 0x80) {
            step = Step::EraseArmed;
        } else if (data == 0x90) {
            idMode = true;
            event = "external flash: software ID entry";
        }
        return;
    case Step::ProgramArmed: {
        step = Step::Idle;
        uint8_t &cell = storage.data[address];
        // Finds bits that are 1 in data but already 0 in the cell: 0xF0 over 0x00 gives 0xF0, and
        // the cell stays 0x00.
        if ((data & ~cell) != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "external flash: program 0x%02X over 0x%02X at 0x%05X cannot set bits",
                          unsigned(data), unsigned(cell), address);
            event = text;
        }
        cell &= data;  // programming only clears bits
        startBusy(kProgramBusyReads, false, data);
        return;
    }
    case Step::EraseArmed:
        step = (cmdAddr == 0x5555 && data == 0xAA) ? Step::EraseUnlocked1 : Step::Idle;
        return;
    case Step::EraseUnlocked1:
        step = (cmdAddr == 0x2AAA && data == 0x55) ? Step::EraseUnlocked2 : Step::Idle;
        return;
    case Step::EraseUnlocked2:
        step = Step::Idle;
        if (data == 0x10 && cmdAddr == 0x5555) {
            std::memset(storage.data, 0xFF, storage.size);
            startBusy(kChipEraseBusyReads, true, 0xFF);
            event = "external flash: chip erase";
        } else if (data == 0x30) {
            // The full address picks the sector, since cmdAddr has lost the bits above A14: 0x1234
            // gives 0x1000. The storage size must be a multiple of kSectorSize for the fill to
            // stay inside.
            const uint32_t sector = address & ~(kSectorSize - 1);
            std::memset(storage.data + sector, 0xFF, kSectorSize);
            startBusy(kSectorEraseBusyReads, true, 0xFF);
            char text[64];
            std::snprintf(text, sizeof text, "external flash: sector erase at 0x%05X", sector);
            event = text;
        }
        return;
    }
}

}  // namespace lpcsim
