// SPDX-License-Identifier: GPL-2.0-or-later
// One simulated chip: its memories, its serial port, and what currently answers on that port:
// the ROM bootloader, a RAM program on the emulated core (after "G"), the new boot, or the
// user's program (silent). Implements ChipBus for the emulated core.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "sim/cpu/chip_bus.h"
#include "sim/fast/fast_tap.h"
#include "sim/fault/fault_plan.h"
#include "sim/isp/rom_bootloader.h"
#include "sim/model/chip_memory.h"
#include "sim/model/chip_model.h"
#include "sim/model/chip_uart.h"
#include "sim/newboot/new_boot.h"
#include "sim/report/report.h"

namespace lpcsim {

class CpuSession;

struct ChipOptions {
    RomOptions rom;
    NewBootOptions newBoot;
    ChipMemory::Contents initialFlash = ChipMemory::Contents::OldFirmware;
    uint8_t testMark[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    uint32_t crystalHz = 12000000;  // the board's crystal, whatever the host says it is
    bool resetStateAtGo = false;    // "G" starts with every register at its reset value
    unsigned ispUart = 0;           // LPC18xx/43xx: the USART the boot pins chose (0 or 3)
    bool uartWithoutFdr = false;    // LPC2xxx: UART0 without the fractional divider (writes ignored)
    uint32_t pllFccoLimitMhz = 0;   // LPC23xx/24xx: the PLL locks only up to this Fcco (0: 550)
    // A chip that comes back protected: its flash holds a program with valid vectors whose CRP
    // word selects this level (None: the flash as initialFlash leaves it).
    CrpLevel protectedProgram = CrpLevel::None;
};

class Chip : public ChipBus {
public:
    enum class Mode { RomIsp, RamProgram, NewBoot, UserProgram, Halted };

    Chip(const ChipModel &model, const ChipOptions &options, FaultPlan &faults, Report &report);
    ~Chip() override;

    // A byte reaches the chip's RX pin; senderBaud is the speed it was sent at (0: the link
    // follows the chip's speed, as the network programmer does). whileBusy: it came while flash
    // operations held the chip up, so a RAM program could not read the UART meanwhile.
    void receive(uint8_t byte, double senderBaud, bool whileBusy = false);
    // Runs the emulated core for one slice when a RAM program runs. True while it has work.
    bool run();
    // Nothing left to do until more input arrives: the answer so far is complete.
    bool quiescent() const;
    // A reset with the boot pins asking for ISP (a board's DTR/RTS circuit): whatever ran stops,
    // the ROM bootloader waits for "?" again. RAM keeps its contents, as SRAM does across a reset.
    void resetToBootloader(const std::string &why);
    // Power-on with the ISP pin free: the chip runs its application (silent) until a reset
    // with the ISP pin held (a board whose wiring the host must drive, --reset-line ...).
    void startInApplication();
    // Counts the programs started with "G", so a caller can time how long the current one runs.
    int programsStarted() const { return programsStarted_; }

    Mode mode() const { return mode_; }
    ChipUart &uart() { return uart_; }
    ChipMemory &memory() { return memory_; }
    const ChipModel &model() const { return model_; }
    int restarts() const { return report_.restarts; }

    // ChipBus
    CoreFamily family() const override { return coreFamily(model_); }
    uint32_t partId() const override { return options_.rom.partId; }
    uint32_t flashConfig() const override { return model_.flashConfig; }
    uint32_t crystalHz() const override { return options_.crystalHz; }
    CoreSetup coreSetup() const override;
    uint32_t bootRomWindowBytes() const override { return model_.romWindowBytes; }
    const uint8_t *testMark() const override { return options_.testMark; }
    uint32_t bootCodeVersion() const override
    {
        return (uint32_t(options_.rom.bootMajor) << 8) | options_.rom.bootMinor;
    }
    void uniqueId(uint32_t words[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            words[i] = options_.rom.serial[i];
    }
    std::vector<MemoryRegion> ram() override { return memory_.ramRegions(); }
    std::vector<MemoryRegion> flash() override;
    uint32_t iapInit() override;
    uint32_t iapPrepare(uint32_t firstSector, uint32_t lastSector, uint32_t bank) override;
    uint32_t iapCopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t bytes,
                               uint32_t cclkKHz) override;
    uint32_t iapErase(uint32_t firstSector, uint32_t lastSector, uint32_t cclkKHz,
                      uint32_t bank) override;
    uint32_t iapBlankCheck(uint32_t firstSector, uint32_t lastSector, uint32_t bank,
                           uint32_t *offset, uint32_t *contents) override;
    uint32_t iapCompare(uint32_t address1, uint32_t address2, uint32_t bytes,
                        uint32_t *mismatchOffset) override;
    void coreClockChanged(uint32_t cclkHz) override;
    MemoryRegion externalFlash() override { return memory_.externalFlash(); }
    uint8_t externalFlashDeviceId() const override { return memory_.externalFlashDeviceId(); }
    bool uartReceive(uint8_t *byte) override;
    bool uartOverrun() override;
    void uartTransmit(uint8_t byte) override;
    void uartLineSpeed(double baud) override;
    void restarted(const std::string &how) override;
    void note(const std::string &event) override;
    void error(const std::string &text) override;

private:
    void go(uint32_t address, bool thumb);
    void bootRomAfterRestart(const std::string &how);
    bool takeProtectionAtReset();
    void halt(const std::string &why);
    void checkClock(uint32_t cclkKHz, const char *command);

    ChipModel model_;
    ChipOptions options_;
    Report &report_;
    ChipMemory memory_;
    ChipUart uart_;
    RomBootloader rom_;
    NewBoot newBoot_;
    FastTap tap_;
    Mode mode_ = Mode::RomIsp;

    std::unique_ptr<CpuSession> cpu_;
    std::deque<uint8_t> cpuRx_;  // the UART's receive FIFO, as the program has not read it yet
    bool rxOverrun_ = false;     // LSR OE, until the program reads the line status
    bool overrunNoted_ = false;  // the current busy stretch's loss is in the report
    bool cpuWaiting_ = false;
    bool restartRequested_ = false;
    std::string restartHow_;
    uint64_t quietInstructions_ = 0;  // executed since the program last touched its UART or IAP
    uint32_t coreClockHz_ = 0;
    int programsStarted_ = 0;
};

}  // namespace lpcsim
