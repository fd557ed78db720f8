// SPDX-License-Identifier: GPL-2.0-or-later
// The seam between a simulated chip model and the emulated core that runs code out of the
// chip's RAM after the ISP "G" command. The chip model implements ChipBus; the core
// (CpuSession) calls it for everything outside the CPU and its peripheral registers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lpcsim {

// The processor the emulated core runs; the family's machine adds everything around it.
enum class CpuKind {
    Arm7tdmi,
    CortexM0,
    CortexM0Plus,  // run as an M0: the same ARMv6-M instruction set
    CortexM3,
    CortexM4,
};

inline bool isCortexM(CpuKind cpu)
{
    return cpu != CpuKind::Arm7tdmi;
}

class ChipBus;
class Engine;
class Machine;

// Builds a family's machine (memory map, peripherals, boot ROM, the UART wired to the host)
// around an engine opened for the family's CPU.
using MachineFactory = std::unique_ptr<Machine> (*)(ChipBus &bus, std::unique_ptr<Engine> engine);

// What the emulated core needs to know of a chip's family: its CPU, its machine and how its
// boot ROM's IAP differs from the common set. A chip model fills it from its row.
struct CoreFamily {
    CpuKind cpu = CpuKind::Arm7tdmi;
    MachineFactory machine = nullptr;  // nullptr: the chip cannot run programs
    bool bankArgument = false;         // IAP 50/52/53 take a flash bank number
    bool iapInitFirst = false;         // IAP 49 exists and must come before any flash command
    bool flashConfigWord = false;      // IAP 54 answers the flash configuration as a third word
    bool uniqueIdCall = false;         // IAP 58 reads the unique ID
};

// What the board and the boot ROM decide about the core's start, beyond the memory map.
struct CoreSetup {
    // The line speed the ROM's UART runs at when "G" jumps (the host's autobaud speed, or "B").
    double ispBaud = 115200;
    // true: every register at its reset value at "G"; false: as the boot ROM leaves them.
    bool resetState = false;
    // LPC18xx/43xx: the USART the boot pins chose for ISP, 0 (P2_0/P2_1) or 3 (P2_3/P2_4).
    unsigned ispUart = 0;
    // false: the UART wired to the host has no fractional divider; FDR writes are lost (the
    // LPC2131/32/34/36/38 before the /01 parts, UM10120).
    bool uartFractionalDivider = true;
    // LPC23xx/24xx: the highest Fcco at which the PLL locks; 0: the user manual's 550 MHz.
    double pllFccoLimitHz = 0;
    // Highest core clock the part allows; 0: not checked.
    uint32_t maxCoreClockHz = 0;
};

// A block of memory owned by the chip model; the storage stays valid and at the same place
// for the life of the chip model, so the core may map it directly (uc_mem_map_ptr).
struct MemoryRegion {
    uint32_t base = 0;
    uint8_t *data = nullptr;
    uint32_t size = 0;
};

class ChipBus {
public:
    virtual ~ChipBus() = default;

    virtual CoreFamily family() const = 0;
    virtual uint32_t partId() const = 0;        // IAP 54 result word 1
    virtual uint32_t flashConfig() const = 0;   // IAP 54 result word 2 on LPC43xx (0 elsewhere)
    virtual uint32_t crystalHz() const = 0;     // the board's crystal (12 MHz unless the board says otherwise)
    virtual CoreSetup coreSetup() const { return {}; }
    // Cortex-M parts whose memory map register can put the start of the boot ROM at address 0
    // (LPC17xx MEMMAP, LPC11xx/13xx SYSMEMREMAP): how many bytes that window covers; 0: none.
    virtual uint32_t bootRomWindowBytes() const { return 0; }
    virtual const uint8_t *testMark() const = 0;  // the 4 boot ROM bytes at 0x7FFFFFEC (LPC2xxx)
    // IAP 55 result word 1 (byte 1 major, byte 0 minor) and IAP 58 result words 1..4; chip
    // models that answer ISP K and N override these so both paths agree.
    virtual uint32_t bootCodeVersion() const { return 0x0000020C; }
    virtual void uniqueId(uint32_t words[4]) const
    {
        for (int i = 0; i < 4; ++i)
            words[i] = partId() ^ (0x11111111u * uint32_t(i + 1));
    }

    virtual std::vector<MemoryRegion> ram() = 0;    // read/write to the core
    virtual std::vector<MemoryRegion> flash() = 0;  // on-chip flash banks, read-only to the core

    // IAP flash commands; results are NXP status codes (0 = CMD_SUCCESS). Addresses are
    // absolute; bank is 0 or 1 where the family takes a bank number, 0 elsewhere.
    virtual uint32_t iapInit() = 0;  // command 49 (LPC43xx)
    virtual uint32_t iapPrepare(uint32_t firstSector, uint32_t lastSector, uint32_t bank) = 0;
    virtual uint32_t iapCopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t bytes,
                                       uint32_t cclkKHz) = 0;
    virtual uint32_t iapErase(uint32_t firstSector, uint32_t lastSector, uint32_t cclkKHz,
                              uint32_t bank) = 0;
    virtual uint32_t iapBlankCheck(uint32_t firstSector, uint32_t lastSector, uint32_t bank,
                                   uint32_t *offset, uint32_t *contents) = 0;
    virtual uint32_t iapCompare(uint32_t address1, uint32_t address2, uint32_t bytes,
                                uint32_t *mismatchOffset) = 0;
    // The core's clock as the loader set it up, for the checks IAP makes on the cclk argument.
    virtual void coreClockChanged(uint32_t cclkHz) = 0;

    // Parallel NOR flash on external memory bank 0 (LPC2210/LPC2220), x8, JEDEC commands.
    // size 0 when the chip has none. deviceId is the SST code (0xD4..0xD7); maker code 0xBF.
    virtual MemoryRegion externalFlash() = 0;
    virtual uint8_t externalFlashDeviceId() const = 0;

    // The UART wired to the host (UART0 on LPC2xxx/17xx, the ISP USART on LPC18xx/43xx).
    virtual bool uartReceive(uint8_t *byte) = 0;  // false: nothing waiting
    // A byte was lost because the receive FIFO was full (LSR OE); cleared by asking.
    virtual bool uartOverrun() { return false; }
    virtual void uartTransmit(uint8_t byte) = 0;
    virtual void uartLineSpeed(double baud) = 0;  // the speed the divisors and clocks now give

    // The program left: a jump to 0 with the boot-loader memory map, or a core reset. The chip
    // model then behaves as the boot ROM after reset (vector checksum check).
    virtual void restarted(const std::string &how) = 0;
    // A line for the simulator's report (IAP calls, register events worth seeing).
    virtual void note(const std::string &event) = 0;
    // What a real chip would have suffered while the program went on (a register access
    // its access rules forbid): an error in the report.
    virtual void error(const std::string &text) = 0;
};

}  // namespace lpcsim
