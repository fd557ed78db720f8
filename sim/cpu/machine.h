// SPDX-License-Identifier: GPL-2.0-or-later
// One run of the emulated core from a "G" command to its restart or fault: the engine, the
// memory layout, the peripheral space, the IAP entry and the slice loop. The family
// machines (LPC2xxx, Cortex-M) add their memory map, peripherals and restart rules.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "sim/cpu/core_services.h"
#include "sim/cpu/engine.h"
#include "sim/cpu/iap.h"
#include "sim/cpu/memory_layout.h"
#include "sim/cpu/peripheral.h"
#include "sim/cpu/uart.h"

namespace lpcsim {

class Machine : public CoreServices {
public:
    static std::unique_ptr<Machine> create(ChipBus &bus, std::string *error);
    ~Machine() override;

    bool start(uint32_t address, bool thumb, std::string *error);
    RunState run(uint64_t instructionBudget);
    const std::string &faultText() const { return fault; }

    ChipBus &bus() override { return chipBus; }
    const SimClock &clock() const override { return simClock; }
    uint64_t busAccessSerial() const override { return peripherals.accessSerial(); }
    void progress() override;
    void idlePoll() override;
    void stop(RunState state, const std::string &why) override;
    void note(const std::string &event) override { chipBus.note(event); }
    void error(const std::string &text) override { chipBus.error(text); }
    // A byte reached the UART wired to the host: a DMA channel serving its receive request
    // moves it to memory now, also while IAP holds the core (flashBusy).
    virtual void serviceDma(bool flashBusy) { (void)flashBusy; }

    // A program that does nothing observable for this many instructions has run away.
    static constexpr uint64_t kRunawayInstructions = 40000000;
    // Empty UART polls in a row before the core yields to wait for input.
    static constexpr unsigned kIdlePollsBeforeWaiting = 64;

protected:
    Machine(ChipBus &bus, std::unique_ptr<Engine> engine);

    virtual bool build(std::string *error) = 0;
    virtual uint32_t coreClockHz() const = 0;
    virtual std::string coreClockProblem() const = 0;
    // A clock setting the user manual forbids (e.g. a CCLKCFG value), empty when none.
    virtual std::string clockRuleProblem() const { return {}; }
    // Why the flash cannot be read at the present clock (wait states too few), empty when it can.
    virtual std::string flashTimingProblem() const { return {}; }
    // Sets the registers as the boot ROM leaves them when it jumps to a "G" address.
    virtual void romStateAtGo(const CoreSetup &setup) { (void)setup; }
    virtual bool checkStart(uint32_t address, bool thumb, std::string *error) const = 0;
    virtual uint32_t initialStack(uint32_t startAddress) const = 0;
    virtual uint32_t iapStackBytes() const = 0;
    // Called as each translated block starts, before its instructions run.
    virtual void blockStarting(uint32_t address, uint32_t size) { (void)address, (void)size; }
    virtual void beforeIap(uint32_t command) { (void)command; }
    virtual void afterFlashChange() {}
    virtual SerialPeripheral *uart() = 0;  // the port wired to the host

    bool mapPeripheralSpace(uint32_t base, uint64_t size, std::string *error);
    // The IAP entry is recognised from the block hook: unicorn 2.0.1 stops keeping the PC in
    // step when any UC_HOOK_CODE exists, so a stopped slice would resume at a stale address.
    void setIapEntry(uint32_t entry);
    void clocksChanged();
    void restart(const std::string &how);
    bool coreView(uint32_t address, uint8_t *out, uint32_t size) const;
    std::string where() const;  // " at pc 0x..." for fault texts
    bool faulted() const { return stopping && stopState == RunState::Faulted; }
    // Instruction set of the block now running (a block never changes state inside it).
    bool blockThumb() const { return blockIsThumb; }

    ChipBus &chipBus;
    std::unique_ptr<Engine> engine;
    MemoryLayout memory;
    PeripheralSpace peripherals;
    SimClock simClock;

private:
    bool installCommonHooks(std::string *error);
    void callIap();
    bool iapAllowed(uint32_t command);
    bool scratchIapStack();
    std::string describeEngineError(uc_err err) const;
    static void onBlock(uc_engine *uc, uint64_t address, uint32_t size, void *user);
    static void onInterrupt(uc_engine *uc, uint32_t number, void *user);
    static bool onBadAccess(uc_engine *uc, uc_mem_type type, uint64_t address, int size, int64_t value, void *user);
    static uint64_t onMmioRead(uc_engine *uc, uint64_t offset, unsigned size, void *user);
    static void onMmioWrite(uc_engine *uc, uint64_t offset, unsigned size, uint64_t value, void *user);

    struct MmioWindow {
        Machine *machine;
        uint32_t base;
    };
    std::vector<std::unique_ptr<MmioWindow>> windows;

    bool started = false;
    std::string fault;
    uint32_t pc = 0;
    bool thumb = false;
    uint64_t sliceBudget = 0, sliceUsed = 0;
    uint64_t quietInstructions = 0;
    unsigned idlePolls = 0;
    bool stopping = false;
    RunState stopState = RunState::Running;
    std::string stopText;
    std::string badAccess;
    uint32_t iapEntry = 0;
    uint32_t reportedCclk = 0;
    bool blockIsThumb = false;
    bool iapInitialised = false;
};

}  // namespace lpcsim
