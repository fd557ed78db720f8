// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/isp/rom_bootloader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sim/cpu/cortex_m_rom.h"
#include "sim/isp/uu_codec.h"
#include "sim/model/return_codes.h"

namespace lpcsim {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr size_t kMaxLine = 256;  // the ROM's line buffer is far shorter; longer lines are noise
constexpr uint32_t kUnlockCode = 23130;

std::string number(uint32_t v) { return std::to_string(v) + "\r\n"; }

std::string hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

bool parseDecimal(const std::string &token, uint32_t *value)
{
    if (token.empty() || token.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

std::vector<std::string> tokens(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// What ISP reads see at 0x00..0x3F on the ARM7 parts: the boot block's vectors (MEMMAP = 0).
uint8_t bootVectorByte(uint32_t address)
{
    const uint32_t index = address / 4;
    const uint32_t word = index < 8 ? 0xE59FF018u : 0x7FFFE000u + index * 4;
    return static_cast<uint8_t>(word >> (8 * (address % 4)));
}

struct ReservedRam {
    uint32_t low, high;  // high exclusive
    const char *what;
};

// RAM the ROM bootloader itself uses while ISP runs: its variables, and on the families whose
// manuals say so (the model's ispStackAtTop) its stack at the top of the on-chip RAM less 32
// bytes, at most 256 bytes deep, and the top 32 bytes for the flash commands.
std::vector<ReservedRam> reservedRam(const ChipModel &model, ChipMemory &memory)
{
    std::vector<ReservedRam> out;
    if (model.ispWorkspaceHigh > model.ispWorkspaceLow)
        out.push_back({model.ispWorkspaceLow, model.ispWorkspaceHigh, "variables"});
    const auto ram = memory.ramRegions();
    if (model.ispStackAtTop && !ram.empty()) {
        const uint32_t top = ram[0].base + ram[0].size;
        const uint32_t commands = top - kFlashCommandBytes;
        out.push_back({commands - kIspStackBytes, commands, "stack"});
        out.push_back({commands, top, "flash commands"});
    }
    return out;
}

}  // namespace

RomBootloader::RomBootloader(ChipMemory &memory, ChipUart &uart, FaultPlan &faults, Report &report,
                             const RomOptions &options, GoHook go)
    : memory_(memory), uart_(uart), faults_(faults), report_(report), options_(options),
      go_(std::move(go)), model_(memory.model())
{
}

void RomBootloader::reset()
{
    state_ = State::Autobaud;
    line_.clear();
    lineOverflow_ = false;
    lineStarted_ = false;
    echo_ = true;
    unlocked_ = false;
    uart_.setBaud(0);
    for (auto &b : memory_.banks())
        b->unprepareAll();
}

void RomBootloader::receive(uint8_t byte)
{
    // Binary data of W: every byte is data (no line ends, no flow control characters), echoed
    // while echo is on like every other character.
    if (state_ == State::WriteData && model_.binaryData) {
        binaryDataByte(byte);
        return;
    }
    if (byte == kXon || byte == kXoff)
        return;
    if (byte == kEsc) {
        line_.clear();
        lineOverflow_ = false;
        lineStarted_ = false;
        if (state_ == State::WriteData || state_ == State::ReadData) {
            report_.event("ESC aborted the data phase");
            state_ = State::Command;
        }
        return;
    }
    if (state_ == State::Autobaud) {
        if (byte == '?' && !faults_.noSync)
            probe();
        return;
    }
    // The host probes again when it missed or refused the answer: measure anew.
    if (state_ == State::AwaitSync && byte == '?' && line_.empty()) {
        if (!faults_.noSync)
            probe();
        return;
    }
    echo(byte);
    if (byte == '\r')
        return;
    if (byte != '\n') {
        if (line_.size() < kMaxLine)
            line_ += static_cast<char>(byte);
        else
            lineOverflow_ = true;
        return;
    }
    std::string line;
    line.swap(line_);
    lineStarted_ = false;
    if (lineOverflow_) {
        report_.error("line longer than " + std::to_string(kMaxLine) + " characters ignored");
        lineOverflow_ = false;
        return;
    }
    lineComplete(line);
}

// The ROM echoes each character as it arrives (full duplex), not the line once it is complete.
// The host's OK/RESEND during the data phase of R are echoed only with echoReadAnswers.
void RomBootloader::echo(uint8_t byte)
{
    if (state_ == State::ReadData && !options_.echoReadAnswers)
        return;
    const bool commandLine = state_ == State::AwaitSync || state_ == State::AwaitCrystal || state_ == State::Command;
    if (!lineStarted_ && byte != '\r' && byte != '\n') {
        lineStarted_ = true;
        lineEcho_ = echo_ && !(commandLine && faults_.kNoEcho && byte == 'K')
                    && !(commandLine && faults_.jNoEcho && byte == 'J');
        // A stale answer arrives before anything of the command line it precedes.
        if (commandLine && faults_.staleBefore == commandCount_ + 1)
            uart_.sendAlone(faults_.staleText);
    }
    const bool echoing = lineStarted_ ? lineEcho_ : echo_;
    if (echoing && (line_.size() < kMaxLine || byte == '\n'))
        uart_.send(std::string(1, static_cast<char>(byte)));
}

void RomBootloader::probe()
{
    if (hostBaud_ > 0)
        uart_.setBaud(hostBaud_);
    std::string answer;
    if (options_.echoProbe)
        answer += '?';
    if (firstSync_)
        answer.append(static_cast<size_t>(options_.startupZeros), '\0');
    firstSync_ = false;
    answer += "Synchronized\r\n";
    uart_.send(answer);
    uart_.endAnswer();
    state_ = State::AwaitSync;
    line_.clear();
    lineStarted_ = false;
}

void RomBootloader::lineComplete(const std::string &line)
{
    switch (state_) {
    case State::AwaitSync:
    case State::AwaitCrystal:
        // Extra CR and LF are ignored (UM10800 and UM10429, UART ISP communication protocol),
        // in the handshake as between commands: "Synchronized\r\n\r\n" is no crystal line.
        if (!line.empty())
            handshake(line);
        break;
    case State::Command:
        if (line.find_first_not_of(' ') != std::string::npos)
            command(line);
        break;
    case State::WriteData:
        if (blockLines_ == kUuLinesPerBlock || block_.size() >= dataRemaining_)
            writeChecksum(line);
        else
            writeDataLine(line);
        break;
    case State::ReadData:
        readAnswer(line);
        break;
    case State::Autobaud:
        break;
    }
}

void RomBootloader::reply(const std::string &answer)
{
    uart_.send(answer);
    if (faults_.extraAfter == commandCount_)
        uart_.send(faults_.extraText);
    uart_.endAnswer();
}

void RomBootloader::handshake(const std::string &line)
{
    ++commandCount_;
    report_.command(line);
    uint32_t code = 0;
    const bool refused = faults_.refusal(commandCount_, 0, &code);
    if (state_ == State::AwaitSync) {
        if (line != "Synchronized") {
            state_ = State::Autobaud;  // the ROM goes back to measuring the next "?"
            return;
        }
        if (faults_.syncUnconfirmed) {
            reply("");
            state_ = State::Autobaud;
            return;
        }
        if (refused) {
            reply(number(code));
            state_ = State::Autobaud;
            return;
        }
        reply("OK\r\n");
        state_ = State::AwaitCrystal;
        return;
    }
    uint32_t kHz = 0;
    if (faults_.crystalRefused || refused) {
        reply(number(refused ? code : INVALID_COMMAND));
        return;
    }
    if (!parseDecimal(line, &kHz)) {
        reply("");
        report_.error("crystal line '" + line + "' is not a frequency in kHz");
        return;
    }
    reply("OK\r\n");
    state_ = State::Command;
}

namespace {

bool hasFlash(const ChipModel &m) { return !m.banks.empty(); }  // flashless: U B A W R G J K M
bool hasSerialNumber(const ChipModel &m) { return m.hasSerialCommand; }
bool hasPageErase(const ChipModel &m) { return m.pageBytes != 0; }
bool hasReadCrc(const ChipModel &m) { return m.readCrc; }
bool hasBootBank(const ChipModel &m) { return m.bankArgument && !m.readCrc; }

constexpr CrpRule allowed = CrpRule::Allowed, refused = CrpRule::Refused, ramFloor = CrpRule::RamAboveFloor,
                  notSector0 = CrpRule::NotSectorZero, wholeBank = CrpRule::WholeBank, pageErase = CrpRule::PageErase;

using Rom = RomBootloader;

}  // namespace

// The ROM's commands. The CRP column follows the manuals' tables of commands allowed per CRP
// level (sim/isp/crp_rules.h). S is two commands: the LPC18xx/43xx's boot bank selection and
// the LPC8xx's read CRC; a chip with neither answers INVALID_COMMAND. Protection is judged
// before the command is looked up, so a letter the model does not have is judged by its first
// row (unconfirmed: the manuals do not say).
const RomBootloader::Command RomBootloader::kCommands[] = {
    // cmd nums bank   mode   unlock CRP         has              check                handler               then
    {'U',  1,   false, false, false, allowed,    nullptr,         nullptr,             &Rom::unlock,         nullptr},
    {'A',  1,   false, false, false, allowed,    nullptr,         &Rom::echoValue,     &Rom::setEcho,        &Rom::echoAfter},
    {'B',  2,   false, false, false, allowed,    nullptr,         nullptr,             &Rom::baudRate,       &Rom::baudAfter},
    {'J',  0,   false, false, false, allowed,    nullptr,         nullptr,             &Rom::partId,         nullptr},
    {'K',  0,   false, false, false, allowed,    nullptr,         nullptr,             &Rom::bootVersion,    nullptr},
    {'N',  0,   false, false, false, allowed,    hasSerialNumber, nullptr,             &Rom::serialNumber,   nullptr},
    {'W',  2,   false, false, false, ramFloor,   nullptr,         nullptr,             &Rom::writeToRam,     &Rom::writeAfter},
    {'R',  2,   false, false, false, refused,    nullptr,         nullptr,             &Rom::readMemory,     &Rom::readAfter},
    {'P',  2,   true,  false, true,  allowed,    hasFlash,        nullptr,             &Rom::prepare,        nullptr},
    {'E',  2,   true,  false, true,  wholeBank,  hasFlash,        nullptr,             &Rom::erase,          nullptr},
    {'C',  3,   false, false, true,  notSector0, hasFlash,        nullptr,             &Rom::copy,           nullptr},
    {'I',  2,   true,  false, false, refused,    hasFlash,        nullptr,             &Rom::blankCheck,     nullptr},
    {'M',  3,   false, false, false, refused,    nullptr,         nullptr,             &Rom::compare,        nullptr},
    {'G',  1,   false, true,  true,  refused,    nullptr,         &Rom::goMode,        &Rom::go,             &Rom::goAfter},
    // LPC8xx page erase: as E (unconfirmed: UM10800 Table 311 does not list it).
    {'X',  2,   false, false, true,  pageErase,  hasPageErase,    nullptr,             &Rom::erasePages,     nullptr},
    // LPC18xx/43xx boot bank: allowed under CRP (unconfirmed).
    {'S',  1,   false, false, true,  allowed,    hasBootBank,     &Rom::bootBankValue, &Rom::selectBootBank, nullptr},
    // LPC8xx read CRC: "blocked when code read protection is enabled" (UM10800 Table 328,
    // UM11029 Table 33).
    {'S',  2,   false, false, false, refused,    hasReadCrc,      nullptr,             &Rom::readCrc,        nullptr},
};

// The row of the letter the model has; else the letter's first row; nullptr for no command.
const RomBootloader::Command *RomBootloader::findCommand(char letter) const
{
    const Command *first = nullptr;
    for (const Command &c : kCommands) {
        if (c.letter != letter)
            continue;
        if (!c.has || c.has(model_))
            return &c;
        if (!first)
            first = &c;
    }
    return first;
}

void RomBootloader::command(const std::string &line)
{
    ++commandCount_;
    report_.command(line);
    const auto parts = tokens(line);
    const char letter = parts[0].size() == 1 ? parts[0][0] : 0;
    uint32_t code = 0;
    if (faults_.refusal(commandCount_, letter, &code)) {
        reply(number(code));
        return;
    }

    const Command *row = findCommand(letter);
    const size_t modeToken = row && row->mode ? static_cast<size_t>(row->numbers) + 1 : 0;
    std::vector<uint32_t> args;
    bool numeric = true;
    for (size_t i = 1; i < parts.size(); ++i) {
        uint32_t v = 0;
        if (i == modeToken)  // checked by the command itself
            continue;
        numeric &= parseDecimal(parts[i], &v);
        args.push_back(v);
    }
    const bool compareLetThrough = letter == 'M' && options_.compareUnderCrp;
    if (numeric && row && !compareLetThrough && crpRefuses(row->crp, protection_, memory_, args)) {
        reply(number(CODE_READ_PROTECTION_ENABLED));
        return;
    }
    const bool bank = row && row->bank && model_.bankArgument;
    const char mode = modeToken && modeToken < parts.size() && parts[modeToken].size() == 1 ? parts[modeToken][0] : 0;
    std::string results;
    const Call call{args, bank && args.size() > static_cast<size_t>(row->numbers) ? args[row->numbers] : 0u, mode,
                    line, &results};
    code = numeric ? answer(row, parts.size() - 1, call) : static_cast<uint32_t>(PARAM_ERROR);
    reply(number(code) + results);
    if (code == CMD_SUCCESS && row && row->then)
        (this->*row->then)(call);
}

// A command line whose arguments are numbers (and G's mode letter), past the CRP check.
uint32_t RomBootloader::answer(const Command *row, size_t arguments, const Call &call)
{
    if (!row || (row->has && !row->has(model_)))
        return INVALID_COMMAND;
    const bool bank = row->bank && model_.bankArgument;
    if (arguments != static_cast<size_t>(row->numbers) + (bank ? 1 : 0) + (row->mode ? 1 : 0))
        return PARAM_ERROR;
    if (row->check) {
        const uint32_t code = (this->*row->check)(call);
        if (code != CMD_SUCCESS)
            return code;
    }
    if (row->unlock && !unlocked_)
        return CMD_LOCKED;
    return (this->*row->run)(call);
}

uint32_t RomBootloader::unlock(const Call &call)
{
    if (call.args[0] != kUnlockCode)
        return INVALID_CODE;
    unlocked_ = true;
    return CMD_SUCCESS;
}

uint32_t RomBootloader::echoValue(const Call &call) { return call.args[0] > 1 ? PARAM_ERROR : CMD_SUCCESS; }

uint32_t RomBootloader::setEcho(const Call &) { return CMD_SUCCESS; }

void RomBootloader::echoAfter(const Call &call) { echo_ = call.args[0] == 1; }

uint32_t RomBootloader::baudRate(const Call &call)
{
    static const uint32_t rates[] = {9600, 19200, 38400, 57600, 115200, 230400};
    if (std::find(std::begin(rates), std::end(rates), call.args[0]) == std::end(rates))
        return INVALID_BAUD_RATE;
    if (call.args[1] != 1 && call.args[1] != 2)
        return INVALID_STOP_BIT;
    return CMD_SUCCESS;
}

void RomBootloader::baudAfter(const Call &call)
{
    uart_.setBaud(call.args[0]);
    report_.event("line speed now " + std::to_string(call.args[0]) + " baud");
}

uint32_t RomBootloader::partId(const Call &call)
{
    *call.results = number(options_.partId);
    if (model_.sendsFlashConfig)
        *call.results += number(model_.flashConfig);
    return CMD_SUCCESS;
}

uint32_t RomBootloader::bootVersion(const Call &call)
{
    // On the wire the minor number comes first, then the major number.
    *call.results = number(options_.bootMinor) + number(options_.bootMajor);
    return CMD_SUCCESS;
}

uint32_t RomBootloader::serialNumber(const Call &call)
{
    for (uint32_t w : options_.serial)
        *call.results += number(w);
    return CMD_SUCCESS;
}

uint32_t RomBootloader::writeToRam(const Call &call)
{
    const uint32_t address = call.args[0], length = call.args[1];
    if (address % 4 != 0)
        return ADDR_ERROR;
    if (length % 4 != 0 || length == 0)
        return COUNT_ERROR;
    if (!memory_.isRam(address, length))
        return ADDR_NOT_MAPPED;
    // The ROM does not check: the write lands and its own state is gone (reported).
    for (const auto &r : reservedRam(model_, memory_)) {
        if (address < r.high && static_cast<uint64_t>(address) + length > r.low)
            report_.error("'" + call.line + "' overwrites the RAM the ISP firmware uses for its " + r.what + " ("
                          + hex(r.low) + ".." + hex(r.high - 1) + ")");
    }
    dataAddress_ = address;
    dataRemaining_ = length;
    return CMD_SUCCESS;
}

void RomBootloader::writeAfter(const Call &)
{
    state_ = State::WriteData;
    block_.clear();
    blockLines_ = 0;
    blockBad_ = false;
    blockResends_ = 0;
}

uint32_t RomBootloader::readMemory(const Call &call)
{
    const uint32_t address = call.args[0], length = call.args[1];
    std::vector<uint8_t> probe(length);
    if (address % 4 != 0)
        return ADDR_ERROR;
    if (length % 4 != 0 || length == 0)
        return COUNT_ERROR;
    if (!readForHost(address, length, probe.data()))
        return ADDR_NOT_MAPPED;
    dataAddress_ = address;
    dataRemaining_ = length;
    return CMD_SUCCESS;
}

void RomBootloader::readAfter(const Call &)
{
    if (model_.binaryData) {
        sendReadBinary();
        return;
    }
    state_ = State::ReadData;
    blockResends_ = 0;
    sendReadBlock();
}

uint32_t RomBootloader::prepare(const Call &call) { return memory_.prepare(call.args[0], call.args[1], call.bank); }

uint32_t RomBootloader::erase(const Call &call) { return memory_.erase(call.args[0], call.args[1], call.bank); }

uint32_t RomBootloader::copy(const Call &call)
{
    const uint32_t status = memory_.copyRamToFlash(call.args[0], call.args[1], call.args[2]);
    memory_.settleWrites();
    return status;
}

uint32_t RomBootloader::blankCheck(const Call &call)
{
    uint32_t offset = 0, contents = 0;
    uint32_t status = memory_.blankCheck(call.args[0], call.args[1], call.bank, &offset, &contents);
    // On the ARM7 parts sector 0 never reads blank in ISP: its first 64 bytes show the boot
    // block's vectors (UM10139, blank check command).
    if (model_.vectorsRemapped && call.args[0] == 0 && (status == CMD_SUCCESS || status == SECTOR_NOT_BLANK)) {
        status = SECTOR_NOT_BLANK;
        offset = 0;
        contents = 0xE59FF018u;
    }
    if (status == SECTOR_NOT_BLANK)
        *call.results = number(offset) + number(contents);
    return status;
}

uint32_t RomBootloader::compare(const Call &call)
{
    const uint32_t length = call.args[2];
    if (call.args[0] % 4 != 0 || call.args[1] % 4 != 0)
        return ADDR_ERROR;
    if (length % 4 != 0)
        return COUNT_ERROR;
    std::vector<uint8_t> a(length), b(length);
    if (!readForHost(call.args[0], length, a.data()) || !readForHost(call.args[1], length, b.data()))
        return ADDR_NOT_MAPPED;
    for (uint32_t i = 0; i < length; i += 4) {
        if (!std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i)) {
            *call.results = number(i);
            return COMPARE_ERROR;
        }
    }
    return CMD_SUCCESS;
}

// G <address> A|T: a Cortex-M runs Thumb code only.
uint32_t RomBootloader::goMode(const Call &call)
{
    if ((call.mode != 'A' && call.mode != 'T') || (call.mode == 'A' && isCortexM(model_.cpu)))
        return PARAM_ERROR;
    return CMD_SUCCESS;
}

uint32_t RomBootloader::go(const Call &call)
{
    const uint32_t address = call.args[0];
    const bool thumb = call.mode == 'T';
    if (address % (thumb ? 2 : 4) != 0)
        return ADDR_ERROR;
    if (!memory_.isRam(address, 4) && !memory_.bankAt(address, 4))
        return ADDR_NOT_MAPPED;
    return CMD_SUCCESS;
}

void RomBootloader::goAfter(const Call &call)
{
    const bool thumb = call.mode == 'T';
    report_.event("go " + hex(call.args[0]) + (thumb ? " Thumb" : " ARM"));
    go_(call.args[0], thumb);
}

uint32_t RomBootloader::erasePages(const Call &call) { return memory_.erasePages(call.args[0], call.args[1]); }

uint32_t RomBootloader::bootBankValue(const Call &call) { return call.args[0] > 1 ? PARAM_ERROR : CMD_SUCCESS; }

uint32_t RomBootloader::selectBootBank(const Call &call)
{
    memory_.setBootBank(call.args[0]);
    return CMD_SUCCESS;
}

void RomBootloader::binaryDataByte(uint8_t byte)
{
    block_.push_back(byte);
    if (echo_)
        uart_.send(std::string(1, static_cast<char>(byte)));
    if (block_.size() < dataRemaining_)
        return;
    if (echo_)
        uart_.endAnswer();
    memory_.writeRam(dataAddress_, block_.data(), static_cast<uint32_t>(block_.size()));
    report_.event("W data at " + hex(dataAddress_) + ": " + std::to_string(block_.size()) + " bytes (binary)");
    block_.clear();
    dataRemaining_ = 0;
    state_ = State::Command;
}

// R on the LPC8xx: the bytes follow the return code as they are, no lines, no checksum.
void RomBootloader::sendReadBinary()
{
    std::vector<uint8_t> bytes(dataRemaining_);
    readForHost(dataAddress_, dataRemaining_, bytes.data());
    uart_.send(std::string(bytes.begin(), bytes.end()));
    uart_.endAnswer();
    dataRemaining_ = 0;
}

void RomBootloader::writeDataLine(const std::string &line)
{
    uart_.endAnswer();
    std::vector<uint8_t> bytes;
    const uint32_t room = dataRemaining_ - static_cast<uint32_t>(block_.size());
    if (!uuDecodeLine(line, &bytes)) {
        // Count what the length character announces so the block still ends where the host
        // thinks; the checksum then fails and the host sends the block again.
        blockBad_ = true;
        const uint32_t announced = line.empty() ? 0 : ((static_cast<uint8_t>(line[0]) - 0x20u) & 0x3F);
        bytes.assign(std::min(announced == 0 ? 1u : announced, room), 0);
        report_.error("malformed UU line '" + line + "'");
    }
    if (bytes.size() > room) {
        report_.error("data line carries " + std::to_string(bytes.size()) + " bytes, only "
                      + std::to_string(room) + " left of the W count");
        bytes.resize(room);
    }
    block_.insert(block_.end(), bytes.begin(), bytes.end());
    ++blockLines_;
}

void RomBootloader::writeChecksum(const std::string &line)
{
    uint32_t sum = 0;
    for (uint8_t b : block_)
        sum += b;
    uint32_t announced = 0;
    const bool numeric = parseDecimal(line, &announced);
    const int blockNumber = dataBlockCount_ + 1;
    const bool lastBlock = block_.size() >= dataRemaining_;
    const bool forcedResend = blockResends_ < faults_.resendTimes
        && (faults_.resendBlock == blockNumber || (faults_.resendBlock == -1 && lastBlock));
    const bool accepted = numeric && announced == sum && !blockBad_ && !forcedResend;

    uart_.send(accepted ? "OK\r\n" : "RESEND\r\n");
    uart_.endAnswer();
    report_.event("W block " + std::to_string(blockNumber) + " at " + hex(dataAddress_) + ": "
                  + std::to_string(blockLines_) + " lines, " + std::to_string(block_.size())
                  + " bytes, checksum " + line + (accepted ? " OK" : " RESEND")
                  + (numeric && announced != sum ? " (chip sum " + std::to_string(sum) + ")" : ""));
    if (accepted) {
        memory_.writeRam(dataAddress_, block_.data(), static_cast<uint32_t>(block_.size()));
        dataAddress_ += static_cast<uint32_t>(block_.size());
        dataRemaining_ -= static_cast<uint32_t>(block_.size());
        ++dataBlockCount_;
        blockResends_ = 0;
        if (dataRemaining_ == 0)
            state_ = State::Command;
    } else {
        ++blockResends_;
    }
    block_.clear();
    blockLines_ = 0;
    blockBad_ = false;
}

// "S <address> <bytes>" (UM10800 §25.6.1.15, Table 328; UM11029 Table 33): the CRC-32 of the
// memory as the ROM reads it, answered in decimal after the return code. Silicon gives the
// common reflected CRC-32 (polynomial 0x04C11DB7 taken bit-reversed as 0xEDB88320, seed and
// final XOR 0xFFFFFFFF): the manual's own example answer, 0xCBF43926, is that CRC's check
// value of "123456789", and NXP's LPC8xx ISP client compares S with it after every sector it
// writes. The manual's words ("no bit order reverse", "no 1's complement") describe another
// CRC and are not followed.
uint32_t RomBootloader::readCrc(const Call &call)
{
    const uint32_t address = call.args[0], length = call.args[1];
    if (address % 4 != 0)
        return ADDR_ERROR;
    if (length % 4 != 0)
        return COUNT_ERROR;
    std::vector<uint8_t> bytes(length);
    if (!readForHost(address, length, bytes.data()))
        return ADDR_NOT_MAPPED;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    *call.results = number(~crc);
    return CMD_SUCCESS;
}

bool RomBootloader::readForHost(uint32_t address, uint32_t length, uint8_t *out) const
{
    if (!memory_.read(address, length, out))
        return false;
    // The window's size is the model's (ispWindowBytes), which the host's tables are held to.
    const uint32_t window = ispWindowBytes(model_);
    if (window == 0 || address >= window)
        return true;
    if (model_.vectorsRemapped) {
        for (uint32_t a = address; a < window && a - address < length; ++a)
            out[a - address] = bootVectorByte(a);
        return true;
    }
    // Cortex-M: the ISP runs with the boot ROM's start mapped at 0.
    const auto ram = memory_.ramRegions();
    const uint32_t stackTop = ram.empty() ? 0 : ram[0].base + ram[0].size - 32;
    const std::vector<uint8_t> rom = cortexMRomStart(model_.bootRomBase, stackTop, window);
    for (uint32_t a = address; a < window && a - address < length; ++a)
        out[a - address] = rom[a];
    return true;
}

void RomBootloader::sendReadBlock()
{
    const uint32_t blockBytes = kUuLinesPerBlock * kUuBytesPerLine;
    readBlockLength_ = std::min(dataRemaining_, blockBytes);
    std::vector<uint8_t> bytes(readBlockLength_);
    readForHost(dataAddress_, readBlockLength_, bytes.data());
    std::string out;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < readBlockLength_; i += kUuBytesPerLine) {
        const int n = static_cast<int>(std::min<uint32_t>(kUuBytesPerLine, readBlockLength_ - i));
        out += uuEncodeLine(bytes.data() + i, n) + "\r\n";
    }
    for (uint8_t b : bytes)
        sum += b;
    out += number(sum);
    uart_.send(out);
    uart_.endAnswer();
}

void RomBootloader::readAnswer(const std::string &line)
{
    if (line == "OK") {
        dataAddress_ += readBlockLength_;
        dataRemaining_ -= readBlockLength_;
        blockResends_ = 0;
        if (dataRemaining_ == 0) {
            state_ = State::Command;
            return;
        }
        sendReadBlock();
    } else if (line == "RESEND") {
        report_.event("R block at " + hex(dataAddress_) + " sent again");
        sendReadBlock();
    } else {
        report_.error("R data phase: expected OK or RESEND, got '" + line + "'");
        state_ = State::Command;
    }
}

}  // namespace lpcsim
