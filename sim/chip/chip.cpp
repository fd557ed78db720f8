// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/chip/chip.h"

#include <cmath>
#include <cstdio>

#include "sim/model/line_speed.h"
#include "sim/model/return_codes.h"
#ifdef LPCSIM_HAVE_CPU
#include "sim/cpu/cpu_session.h"
#endif

namespace lpcsim {

namespace {
// Large enough that a loader never runs out of budget between two UART waits: resuming the
// core in the middle of a computation has been seen to go wrong (a CRC-16 loop over 4 KiB gave
// a wrong sum with 200000-instruction slices, no progress with 1000), so slices end in
// practice only at a wait for input, a restart or a run-away.
constexpr uint64_t kSliceInstructions = 20000000;
// A program that neither touches its UART nor calls IAP for this long has run away.
constexpr uint64_t kRunawayInstructions = 1000000000;

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}
}  // namespace

#ifndef LPCSIM_HAVE_CPU
// Built without the emulated core: "G" is answered, then the chip reports that it cannot run.
class CpuSession {};
#endif

Chip::Chip(const ChipModel &model, const ChipOptions &options, FaultPlan &faults, Report &report)
    : model_(model), options_(options), report_(report),
      memory_(model_, options.initialFlash, [this](const std::string &e) { report_.error(e); }),
      uart_(faults),
      rom_(memory_, uart_, faults, report, options.rom,
           [this](uint32_t address, bool thumb) { go(address, thumb); }),
      newBoot_(memory_, uart_, faults, report, options.newBoot), tap_(faults, report)
{
    mode_ = model_.newBoot ? Mode::NewBoot : Mode::RomIsp;
    report_.hasNewBoot = model_.newBoot;
    if (options_.protectedProgram != CrpLevel::None)
        memory_.stampProtectedProgram(crpWordFor(options_.protectedProgram));
    if (!model_.newBoot)
        takeProtectionAtReset();
    // Erasing and programming hold the chip up: its next answer or byte comes after.
    memory_.setBusySink([this](int64_t micros) { uart_.busy(micros); });
    if (faults.flashLostCopy)
        memory_.setWriteFault(ChipMemory::WriteFault::Lost, faults.flashLostCopy);
    else if (faults.flashMisplacedCopy)
        memory_.setWriteFault(ChipMemory::WriteFault::Misplaced, faults.flashMisplacedCopy);
}

Chip::~Chip() = default;

std::vector<MemoryRegion> Chip::flash()
{
    std::vector<MemoryRegion> regions;
    for (auto &b : memory_.banks())
        regions.push_back({b->base(), b->data(), b->size()});
    return regions;
}

CoreSetup Chip::coreSetup() const
{
    CoreSetup setup;
    if (uart_.baud() > 0)
        setup.ispBaud = uart_.baud();
    setup.resetState = options_.resetStateAtGo;
    setup.ispUart = options_.ispUart;
    setup.uartFractionalDivider = !options_.uartWithoutFdr;
    setup.pllFccoLimitHz = options_.pllFccoLimitMhz * 1e6;
    setup.maxCoreClockHz = model_.maxCoreClockHz;
    return setup;
}

namespace {

// The UARTs our RAM programs read have a 16-byte receive FIFO (UM10139 and UM10360 UART0, UM10398
// UART, UM10503 USART: "16 byte Receive and Transmit FIFOs").
constexpr size_t kRxFifoBytes = 16;

}  // namespace

void Chip::receive(uint8_t byte, double senderBaud, bool whileBusy)
{
    if (!uart_.receiveFilter(&byte))
        return;
    const bool autobaud = uart_.baud() == 0;
    if (!autobaud && !speedsMatch(senderBaud, uart_.baud()))
        byte = garble(byte);
    switch (mode_) {
    case Mode::RomIsp:
        rom_.setHostBaud(senderBaud);
        rom_.receive(byte);
        break;
    case Mode::NewBoot:
        newBoot_.setHostBaud(senderBaud);
        newBoot_.receive(byte);
        if (newBoot_.takeRestart()) {
            ++report_.restarts;
            report_.userCodeChecked = true;
            report_.userCodeValid = report_.newBoot.headerOk && report_.newBoot.crcOk;
            if (report_.userCodeValid)
                mode_ = Mode::UserProgram;
            else
                newBoot_.reset();
        }
        break;
    case Mode::RamProgram:
        if (const int passed = tap_.hostByte(byte); passed >= 0) {
            if (!whileBusy) {
                overrunNoted_ = false;
            } else if (cpuRx_.size() >= kRxFifoBytes) {
                // A polled program cannot read while IAP erases or writes the flash (UM10360
                // 32.3.2.6: the flash is not accessible then). A full FIFO loses the new byte and
                // sets LSR's overrun error bit (UM10360 and UM10139 UART0 LSR, OE).
                rxOverrun_ = true;
                if (!overrunNoted_)
                    report_.event("UART receive FIFO overrun while the flash was busy: bytes lost");
                overrunNoted_ = true;
                break;
            }
            cpuRx_.push_back(static_cast<uint8_t>(passed));
#ifdef LPCSIM_HAVE_CPU
            // A DMA channel on the receive request empties the FIFO as the byte comes.
            cpu_->byteArrived(whileBusy);
#endif
        }
        cpuWaiting_ = false;
        break;
    case Mode::UserProgram:
    case Mode::Halted:
        break;
    }
}

bool Chip::quiescent() const
{
    return mode_ != Mode::RamProgram || (cpuWaiting_ && cpuRx_.empty());
}

void Chip::resetToBootloader(const std::string &why)
{
    cpu_.reset();
    cpuRx_.clear();
    rxOverrun_ = false;
    overrunNoted_ = false;
    cpuWaiting_ = false;
    restartRequested_ = false;
    quietInstructions_ = 0;
    coreClockHz_ = 0;
    tap_.reset();
    uart_.discard();
    ++report_.resets;
    report_.event("reset into the bootloader (" + why + ")");
    if (model_.newBoot) {
        mode_ = Mode::NewBoot;
        newBoot_.reset();
    } else {
        mode_ = Mode::RomIsp;
        rom_.reset();
        takeProtectionAtReset();
    }
}

// The boot ROM reads the CRP word at each reset, never in between. CRP3 and NO_ISP stop it from
// sampling the ISP entry pin: with valid code in flash that code runs and the probe gets no
// answer; without it ISP starts all the same, a CRP3 chip with the CRP2 rules (UM10237
// Table 603). False when the user's program runs instead of ISP.
bool Chip::takeProtectionAtReset()
{
    const CrpLevel level = crpLevelOfWord(model_, memory_.crpWord());
    report_.crpActive = crpLevelName(level);
    if (level != CrpLevel::None)
        report_.event(std::string("reset: code read protection ") + crpLevelName(level));
    if ((level == CrpLevel::Crp3 || level == CrpLevel::NoIsp) && memory_.userCodeValid()) {
        report_.event("the ISP entry pin is not sampled: the user code runs");
        mode_ = Mode::UserProgram;
        return false;
    }
    rom_.setProtection(level);
    return true;
}

void Chip::startInApplication()
{
    mode_ = Mode::UserProgram;
    report_.event("started in its application: ISP waits for a reset with the ISP pin held");
}

void Chip::go(uint32_t address, bool thumb)
{
    ++programsStarted_;
#ifdef LPCSIM_HAVE_CPU
    cpu_ = std::make_unique<CpuSession>(*this);
    std::string why;
    quietInstructions_ = 0;
    cpuRx_.clear();
    cpuWaiting_ = false;
    tap_.reset();
    if (!cpu_->start(address, thumb, &why)) {
        halt("core cannot start at " + hex(address) + ": " + why);
        return;
    }
    mode_ = Mode::RamProgram;
#else
    (void)thumb;
    halt("this build has no emulated core; the program at " + hex(address) + " cannot run");
#endif
}

bool Chip::run()
{
#ifdef LPCSIM_HAVE_CPU
    if (mode_ != Mode::RamProgram || (cpuWaiting_ && cpuRx_.empty()))
        return false;
    const RunState state = cpu_->run(kSliceInstructions);
    if (restartRequested_ || state == RunState::Restarted) {
        cpu_.reset();
        bootRomAfterRestart(restartRequested_ ? restartHow_ : "program restarted");
        return false;
    }
    switch (state) {
    case RunState::WaitingForInput:
        cpuWaiting_ = true;
        return !cpuRx_.empty();
    case RunState::Running:
        quietInstructions_ += kSliceInstructions;
        if (quietInstructions_ > kRunawayInstructions) {
            halt("program ran away: " + std::to_string(kRunawayInstructions)
                 + " instructions without touching its UART or IAP");
            return false;
        }
        return true;
    case RunState::Faulted:
        halt("program faulted: " + cpu_->faultText());
        return false;
    case RunState::Restarted:
        break;
    }
#endif
    return false;
}

void Chip::halt(const std::string &why)
{
    report_.error(why);
    mode_ = Mode::Halted;
}

void Chip::bootRomAfterRestart(const std::string &how)
{
    restartRequested_ = false;
    ++report_.restarts;
    report_.userCodeChecked = true;
    report_.userCodeValid = memory_.userCodeValid();
    report_.event("restart (" + how + "): user code " + (report_.userCodeValid ? "valid" : "not valid"));
    cpuRx_.clear();
    mode_ = report_.userCodeValid ? Mode::UserProgram : Mode::RomIsp;
    if (mode_ == Mode::RomIsp)
        rom_.reset();
    takeProtectionAtReset();
}

void Chip::restarted(const std::string &how)
{
    restartRequested_ = true;
    restartHow_ = how;
}

void Chip::note(const std::string &event) { report_.event(event); }
void Chip::error(const std::string &text) { report_.error(text); }

bool Chip::uartOverrun()
{
    const bool was = rxOverrun_;
    rxOverrun_ = false;
    return was;
}

bool Chip::uartReceive(uint8_t *byte)
{
    if (cpuRx_.empty())
        return false;
    *byte = cpuRx_.front();
    cpuRx_.pop_front();
    quietInstructions_ = 0;
    return true;
}

void Chip::uartTransmit(uint8_t byte)
{
    quietInstructions_ = 0;
    // A faulted copy has passed the program's own compare; by its answer the bytes are gone.
    memory_.settleWrites();
    if (!tap_.chipByte(byte))
        return;
    // After FAST_END each acknowledgement is an answer of its own.
    uart_.send(std::string(1, static_cast<char>(byte)));
    if (tap_.endSeen())
        uart_.endAnswer();
}

void Chip::uartLineSpeed(double baud)
{
    if (std::fabs(baud - uart_.baud()) > 0.5)
        report_.event("program set its UART to " + std::to_string(static_cast<long>(std::lround(baud))) + " baud");
    uart_.setBaud(baud);
}

void Chip::coreClockChanged(uint32_t cclkHz)
{
    coreClockHz_ = cclkHz;
    report_.event("core clock " + std::to_string(cclkHz) + " Hz");
}

void Chip::checkClock(uint32_t cclkKHz, const char *command)
{
    if (coreClockHz_ == 0)
        return;
    const double actual = coreClockHz_ / 1000.0;
    if (std::fabs(cclkKHz - actual) > actual * 0.05)
        report_.error(std::string("IAP ") + command + " told the clock is " + std::to_string(cclkKHz)
                      + " kHz, the core runs at " + std::to_string(coreClockHz_ / 1000) + " kHz");
}

uint32_t Chip::iapInit()
{
    quietInstructions_ = 0;
    return CMD_SUCCESS;
}

uint32_t Chip::iapPrepare(uint32_t firstSector, uint32_t lastSector, uint32_t bank)
{
    quietInstructions_ = 0;
    return memory_.prepare(firstSector, lastSector, bank);
}

uint32_t Chip::iapCopyRamToFlash(uint32_t flashAddress, uint32_t ramAddress, uint32_t bytes,
                                 uint32_t cclkKHz)
{
    quietInstructions_ = 0;
    checkClock(cclkKHz, "51");
    if (const uint32_t forced = tap_.iapFault())
        return forced;
    return memory_.copyRamToFlash(flashAddress, ramAddress, bytes);
}

uint32_t Chip::iapErase(uint32_t firstSector, uint32_t lastSector, uint32_t cclkKHz, uint32_t bank)
{
    quietInstructions_ = 0;
    checkClock(cclkKHz, "52");
    return memory_.erase(firstSector, lastSector, bank);
}

uint32_t Chip::iapBlankCheck(uint32_t firstSector, uint32_t lastSector, uint32_t bank,
                             uint32_t *offset, uint32_t *contents)
{
    quietInstructions_ = 0;
    return memory_.blankCheck(firstSector, lastSector, bank, offset, contents);
}

uint32_t Chip::iapCompare(uint32_t address1, uint32_t address2, uint32_t bytes, uint32_t *mismatchOffset)
{
    quietInstructions_ = 0;
    return memory_.compare(address1, address2, bytes, mismatchOffset);
}

}  // namespace lpcsim
