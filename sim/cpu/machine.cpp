// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/machine.h"

#include <algorithm>
#include <cstdio>


namespace lpcsim {

namespace {

// Where the slice loop asks the engine to stop by address: never reached by real code.
constexpr uint64_t kNoStopAddress = 0xFFFFFFFE;

const char *exceptionName(uint32_t number)
{
    // QEMU's EXCP_* numbers for ARM, as unicorn reports them.
    switch (number) {
    case 1: return "undefined instruction";
    case 2: return "software interrupt (SVC/SWI)";
    case 3: return "prefetch abort";
    case 4: return "data abort";
    case 5: return "IRQ";
    case 6: return "FIQ";
    case 7: return "breakpoint (BKPT)";
    case 8: return "exception return";
    case 17: return "coprocessor access (floating point disabled)";
    case 18: return "invalid instruction set state (Thumb bit clear)";
    default: return "processor exception";
    }
}

}  // namespace

std::unique_ptr<Machine> Machine::create(ChipBus &bus, std::string *error)
{
    const CoreFamily family = bus.family();
    if (!family.machine) {
        *error = "the chip has no emulated machine";
        return nullptr;
    }
    std::unique_ptr<Engine> engine = Engine::open(family.cpu, error);
    if (!engine)
        return nullptr;
    return family.machine(bus, std::move(engine));
}

Machine::Machine(ChipBus &bus, std::unique_ptr<Engine> engine)
    : chipBus(bus), engine(std::move(engine)), memory(*this->engine), peripherals(*this)
{
}

Machine::~Machine() = default;

void Machine::progress()
{
    quietInstructions = 0;
    idlePolls = 0;
}

void Machine::idlePoll()
{
    quietInstructions = 0;  // a program waiting for its UART has not run away
    if (++idlePolls >= kIdlePollsBeforeWaiting)
        stop(RunState::WaitingForInput, {});
}

void Machine::stop(RunState state, const std::string &why)
{
    // A fault outranks a restart, which outranks waiting, which outranks a spent budget.
    auto rank = [](RunState s) {
        switch (s) {
        case RunState::Faulted: return 3;
        case RunState::Restarted: return 2;
        case RunState::WaitingForInput: return 1;
        case RunState::Running: return 0;
        }
        return 0;
    };
    if (stopping && rank(state) <= rank(stopState))
        return;
    stopping = true;
    stopState = state;
    stopText = why;
    uc_emu_stop(engine->handle());
}

std::string Machine::where() const
{
    return " at pc " + hex32(engine->reg(UC_ARM_REG_PC));
}

bool Machine::mapPeripheralSpace(uint32_t base, uint64_t size, std::string *error)
{
    windows.push_back(std::make_unique<MmioWindow>(MmioWindow{this, base}));
    MmioWindow *w = windows.back().get();
    const uc_err err = uc_mmio_map(engine->handle(), base, size, onMmioRead, w, onMmioWrite, w);
    if (err != UC_ERR_OK) {
        *error = "cannot map peripherals at " + hex32(base) + ": " + Engine::errorText(err);
        return false;
    }
    return true;
}

uint64_t Machine::onMmioRead(uc_engine *, uint64_t offset, unsigned size, void *user)
{
    auto *w = static_cast<MmioWindow *>(user);
    return w->machine->peripherals.read(uint32_t(w->base + offset), size);
}

void Machine::onMmioWrite(uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *user)
{
    auto *w = static_cast<MmioWindow *>(user);
    w->machine->peripherals.write(uint32_t(w->base + offset), size, uint32_t(value));
}

void Machine::setIapEntry(uint32_t entry)
{
    iapEntry = entry;
}

bool Machine::installCommonHooks(std::string *error)
{
    uc_hook hook;
    uc_err err = uc_hook_add(engine->handle(), &hook, UC_HOOK_BLOCK, reinterpret_cast<void *>(onBlock), this, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(engine->handle(), &hook, UC_HOOK_INTR, reinterpret_cast<void *>(onInterrupt), this, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(engine->handle(), &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void *>(onBadAccess), this,
                          1, 0);
    if (err != UC_ERR_OK) {
        *error = "cannot install emulator hooks: " + Engine::errorText(err);
        return false;
    }
    return true;
}

void Machine::onBlock(uc_engine *, uint64_t address, uint32_t size, void *user)
{
    auto *m = static_cast<Machine *>(user);
    m->blockIsThumb = m->engine->thumb();
    // One cycle per instruction; block sizes count 4-byte ARM or 2-byte Thumb instructions.
    const uint64_t count = std::max<uint64_t>(1, m->blockIsThumb ? size / 2 : size / 4);
    m->simClock.advance(count);
    m->sliceUsed += count;
    m->quietInstructions += count;
    if (m->quietInstructions >= kRunawayInstructions) {
        m->stop(RunState::Faulted, "no UART, IAP or peripheral activity for " +
                                       std::to_string(kRunawayInstructions) + " instructions (run away)" +
                                       m->where());
    } else if (m->sliceUsed >= m->sliceBudget) {
        m->stop(RunState::Running, {});
    }
    if (m->faulted())
        return;
    m->blockStarting(uint32_t(address), size);
    // The ROM entry is only ever reached by a branch, so it always starts a block.
    if (address == m->iapEntry && !m->faulted())
        m->callIap();
}

void Machine::onInterrupt(uc_engine *, uint32_t number, void *user)
{
    auto *m = static_cast<Machine *>(user);
    m->stop(RunState::Faulted, std::string("exception the core cannot take: ") + exceptionName(number) + m->where());
}

bool Machine::onBadAccess(uc_engine *, uc_mem_type type, uint64_t address, int size, int64_t, void *user)
{
    auto *m = static_cast<Machine *>(user);
    const char *what = "access to";
    switch (type) {
    case UC_MEM_READ_UNMAPPED: what = "read from unmapped"; break;
    case UC_MEM_WRITE_UNMAPPED: what = "write to unmapped"; break;
    case UC_MEM_FETCH_UNMAPPED: what = "instruction fetch from unmapped"; break;
    case UC_MEM_WRITE_PROT: what = "write to read-only"; break;
    case UC_MEM_READ_PROT: what = "read from protected"; break;
    case UC_MEM_FETCH_PROT: what = "instruction fetch from non-executable"; break;
    default: break;
    }
    m->badAccess = std::string(what) + " address " + hex32(uint32_t(address)) + " (" + std::to_string(size) +
                   " bytes)";
    if (!m->memory.flashReadable() && m->memory.flashAt(uint32_t(address)))
        m->badAccess = "flash read at " + hex32(uint32_t(address)) + " with " + m->flashTimingProblem();
    return false;
}

bool Machine::coreView(uint32_t address, uint8_t *out, uint32_t size) const
{
    return engine->read(address, out, size);
}

bool Machine::scratchIapStack()
{
    // The ROM routine runs on the caller's stack; whatever lay below SP is overwritten.
    const uint32_t sp = engine->reg(UC_ARM_REG_SP);
    const uint32_t bytes = iapStackBytes();
    if (sp < bytes || !memory.isRam(sp - bytes, bytes)) {
        stop(RunState::Faulted, "IAP called with SP " + hex32(sp) + ": it needs " + std::to_string(bytes) +
                                    " bytes of RAM stack below SP" + where());
        return false;
    }
    std::vector<uint8_t> junk(bytes, 0xA5);
    engine->write(sp - bytes, junk.data(), bytes);
    return true;
}

bool Machine::iapAllowed(uint32_t command)
{
    if (command == IAP_INIT)
        iapInitialised = true;
    const bool flashCommand = command >= IAP_PREPARE && command <= IAP_BLANK_CHECK;
    if (chipBus.family().iapInitFirst && flashCommand && !iapInitialised) {
        stop(RunState::Faulted, "IAP " + std::to_string(command) + " called before IAP 49 (init)" + where());
        return false;
    }
    // The ROM reads the flash through the same interface as the core for these two.
    if (command == IAP_BLANK_CHECK || command == IAP_COMPARE) {
        const std::string problem = flashTimingProblem();
        if (!problem.empty()) {
            stop(RunState::Faulted, "IAP " + std::to_string(command) + " reads the flash with " + problem + where());
            return false;
        }
    }
    return true;
}

void Machine::callIap()
{
    if (faulted())
        return;
    if (!engine->thumb()) {
        stop(RunState::Faulted, "IAP entry " + hex32(iapEntry) + " reached in ARM state (call it with BX to entry+1)");
        return;
    }
    const uint32_t commandAddress = engine->reg(UC_ARM_REG_R0), resultAddress = engine->reg(UC_ARM_REG_R1);
    if ((commandAddress & 3) || (resultAddress & 3) || !memory.isRam(commandAddress, 4) ||
        !memory.isRam(resultAddress, 4)) {
        stop(RunState::Faulted, "IAP tables must be word-aligned RAM: command " + hex32(commandAddress) +
                                    ", result " + hex32(resultAddress) + where());
        return;
    }
    IapTables tables;
    for (unsigned i = 0; i < 6 && memory.isRam(commandAddress + 4 * i, 4); ++i)
        engine->read(commandAddress + 4 * i, &tables.command[i], 4);
    if (!scratchIapStack())
        return;
    progress();
    if (!iapAllowed(tables.command[0]))
        return;
    if (tables.command[0] == IAP_REINVOKE_ISP) {
        restart("IAP 57 (reinvoke ISP)");
        return;
    }
    beforeIap(tables.command[0]);
    memory.storageFromEngine();
    const std::string line = runIapCommand(
        chipBus, tables,
        [this](uint32_t address, uint8_t *out, uint32_t size) { return coreView(address, out, size); });
    note(line);
    if (iapChangesFlash(tables.command[0]))
        afterFlashChange();
    for (unsigned i = 0; i < tables.resultWords; ++i) {
        if (!memory.isRam(resultAddress + 4 * i, 4)) {
            stop(RunState::Faulted, "IAP result table at " + hex32(resultAddress) + " runs past the end of RAM");
            return;
        }
        engine->write(resultAddress + 4 * i, &tables.result[i], 4);
    }
}

void Machine::clocksChanged()
{
    const uint32_t cclk = coreClockHz();
    if (cclk == 0) {
        stop(RunState::Faulted, "core clock stopped: " + coreClockProblem() + where());
        return;
    }
    std::string rule = clockRuleProblem();
    const uint32_t maxHz = chipBus.coreSetup().maxCoreClockHz;
    if (rule.empty() && maxHz != 0 && cclk > maxHz)
        rule = "core clock " + std::to_string(cclk) + " Hz is above the part's maximum of " + std::to_string(maxHz) +
               " Hz";
    if (!rule.empty()) {
        stop(RunState::Faulted, rule + where());
        return;
    }
    memory.setFlashReadable(flashTimingProblem().empty());
    simClock.cclkHz = cclk;
    if (cclk != reportedCclk) {
        reportedCclk = cclk;
        chipBus.coreClockChanged(cclk);
    }
    if (SerialPeripheral *u = uart())
        u->updateLineSpeed();
}

void Machine::restart(const std::string &how)
{
    chipBus.restarted(how);
    stop(RunState::Restarted, how);
}

bool Machine::start(uint32_t address, bool startThumb, std::string *error)
{
    if (started) {
        *error = "the core has already been started";
        return false;
    }
    if (!build(error) || !installCommonHooks(error))
        return false;
    if (!checkStart(address, startThumb, error))
        return false;
    engine->setReg(UC_ARM_REG_SP, initialStack(address));
    engine->setReg(UC_ARM_REG_LR, 0);
    pc = address & ~1u;
    thumb = startThumb;
    started = true;
    const CoreSetup setup = chipBus.coreSetup();
    if (!setup.resetState)
        romStateAtGo(setup);
    clocksChanged();
    if (stopping && stopState == RunState::Faulted) {
        *error = stopText;
        return false;
    }
    return true;
}

std::string Machine::describeEngineError(uc_err err) const
{
    if (!badAccess.empty())
        return badAccess + where();
    const uint32_t at = engine->reg(UC_ARM_REG_PC);
    if (err == UC_ERR_INSN_INVALID) {
        uint32_t word = 0;
        engine->read(at, &word, engine->thumb() ? 2 : 4);
        char text[64];
        std::snprintf(text, sizeof text, " (%s 0x%0*X)", engine->thumb() ? "Thumb" : "ARM", engine->thumb() ? 4 : 8,
                      word);
        return "undefined instruction" + where() + text;
    }
    return Engine::errorText(err) + where();
}

RunState Machine::run(uint64_t instructionBudget)
{
    if (!started) {
        fault = "the core was not started";
        return RunState::Faulted;
    }
    if (stopping && (stopState == RunState::Faulted || stopState == RunState::Restarted))
        return stopState;
    stopping = false;
    stopState = RunState::Running;
    stopText.clear();
    badAccess.clear();
    sliceBudget = instructionBudget == 0 ? 1 : instructionBudget;
    sliceUsed = 0;
    // Each start takes the instruction set from bit 0 of the address; M-profile is always Thumb.
    const uint64_t begin = pc | (thumb || engine->mClass() ? 1u : 0u);
    const uc_err err = uc_emu_start(engine->handle(), begin, kNoStopAddress, 0, 0);
    pc = engine->reg(UC_ARM_REG_PC);
    thumb = engine->thumb();
    memory.storageFromEngine();

    if (!stopping || stopState != RunState::Faulted) {
        if (err != UC_ERR_OK) {
            stopping = true;
            stopState = RunState::Faulted;
            stopText = describeEngineError(err);
        } else if (!stopping) {
            stopping = true;
            stopState = RunState::Faulted;
            stopText = "the core halted by itself (WFI/WFE with no interrupt to wake it)" + where();
        }
    }
    if (stopState == RunState::Faulted) {
        fault = stopText;
        note("core fault: " + fault);
    }
    if (stopState == RunState::WaitingForInput)
        idlePolls = kIdlePollsBeforeWaiting - 1;  // one more empty poll yields again
    return stopState;
}

}  // namespace lpcsim
