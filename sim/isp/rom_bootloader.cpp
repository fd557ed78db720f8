// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/isp/rom_bootloader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sim/cpu/cortex_m_rom.h"
#include "sim/isp/crp_rules.h"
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

    std::vector<uint32_t> args;
    bool numeric = true;
    for (size_t i = 1; i < parts.size(); ++i) {
        uint32_t v = 0;
        // G's last argument is the mode letter; it is checked by G itself.
        if (letter == 'G' && i == 2)
            continue;
        numeric &= parseDecimal(parts[i], &v);
        args.push_back(v);
    }
    std::string results;
    const bool compareLetThrough = letter == 'M' && options_.compareUnderCrp;
    if (numeric && !compareLetThrough && crpRefuses(protection_, memory_, letter, args)) {
        reply(number(CODE_READ_PROTECTION_ENABLED));
        return;
    }
    if (letter == 'G') {
        const bool twoArgs = parts.size() == 3 && numeric;
        const char mode = twoArgs && parts[2].size() == 1 ? parts[2][0] : 0;
        code = !twoArgs || (mode != 'A' && mode != 'T') || (mode == 'A' && isCortexM(model_.cpu))
                   ? static_cast<uint32_t>(PARAM_ERROR)
                   : execute('G', {args[0], mode == 'T' ? 1u : 0u}, line, &results);
    } else if (!numeric) {
        code = PARAM_ERROR;
    } else {
        code = execute(letter, args, line, &results);
    }
    reply(number(code) + results);
    if (code != CMD_SUCCESS)
        return;

    switch (letter) {
    case 'W':
        state_ = State::WriteData;
        block_.clear();
        blockLines_ = 0;
        blockBad_ = false;
        blockResends_ = 0;
        break;
    case 'R':
        if (model_.binaryData) {
            sendReadBinary();
            break;
        }
        state_ = State::ReadData;
        blockResends_ = 0;
        sendReadBlock();
        break;
    case 'A':
        echo_ = args[0] == 1;
        break;
    case 'B':
        uart_.setBaud(args[0]);
        report_.event("line speed now " + std::to_string(args[0]) + " baud");
        break;
    case 'G':
        report_.event("go " + hex(args[0]) + (parts[2] == "T" ? " Thumb" : " ARM"));
        go_(args[0], parts[2] == "T");
        break;
    default:
        break;
    }
}

uint32_t RomBootloader::execute(char letter, const std::vector<uint32_t> &args,
                                const std::string &line, std::string *results)
{
    const bool flashCommand = letter == 'P' || letter == 'C' || letter == 'E' || letter == 'I';
    if (flashCommand && memory_.banks().empty())
        return INVALID_COMMAND;  // flashless parts: U, B, A, W, R, G, J, K (and M) only
    const size_t sectorArgs = model_.bankArgument ? 3 : 2;
    auto count = [&](size_t n) { return args.size() == n; };
    auto bankOf = [&]() { return model_.bankArgument ? args[2] : 0u; };

    switch (letter) {
    case 'U':
        if (!count(1))
            return PARAM_ERROR;
        if (args[0] != kUnlockCode)
            return INVALID_CODE;
        unlocked_ = true;
        return CMD_SUCCESS;
    case 'A':
        if (!count(1) || args[0] > 1)
            return PARAM_ERROR;
        return CMD_SUCCESS;
    case 'B': {
        static const uint32_t rates[] = {9600, 19200, 38400, 57600, 115200, 230400};
        if (!count(2))
            return PARAM_ERROR;
        if (std::find(std::begin(rates), std::end(rates), args[0]) == std::end(rates))
            return INVALID_BAUD_RATE;
        if (args[1] != 1 && args[1] != 2)
            return INVALID_STOP_BIT;
        return CMD_SUCCESS;
    }
    case 'J':
        if (!count(0))
            return PARAM_ERROR;
        *results = number(options_.partId);
        if (model_.sendsFlashConfig)
            *results += number(model_.flashConfig);
        return CMD_SUCCESS;
    case 'K':
        if (!count(0))
            return PARAM_ERROR;
        // On the wire the minor number comes first, then the major number.
        *results = number(options_.bootMinor) + number(options_.bootMajor);
        return CMD_SUCCESS;
    case 'N':
        if (!model_.hasSerialCommand)
            return INVALID_COMMAND;
        if (!count(0))
            return PARAM_ERROR;
        for (uint32_t w : options_.serial)
            *results += number(w);
        return CMD_SUCCESS;
    case 'W': {
        if (!count(2))
            return PARAM_ERROR;
        const uint32_t address = args[0], length = args[1];
        if (address % 4 != 0)
            return ADDR_ERROR;
        if (length % 4 != 0 || length == 0)
            return COUNT_ERROR;
        if (!memory_.isRam(address, length))
            return ADDR_NOT_MAPPED;
        // The ROM does not check: the write lands and its own state is gone (reported).
        for (const auto &r : reservedRam(model_, memory_)) {
            if (address < r.high && static_cast<uint64_t>(address) + length > r.low)
                report_.error("'" + line + "' overwrites the RAM the ISP firmware uses for its " + r.what
                              + " (" + hex(r.low) + ".." + hex(r.high - 1) + ")");
        }
        dataAddress_ = address;
        dataRemaining_ = length;
        return CMD_SUCCESS;
    }
    case 'R': {
        if (!count(2))
            return PARAM_ERROR;
        std::vector<uint8_t> probe(args[1]);
        if (args[0] % 4 != 0)
            return ADDR_ERROR;
        if (args[1] % 4 != 0 || args[1] == 0)
            return COUNT_ERROR;
        if (!readForHost(args[0], args[1], probe.data()))
            return ADDR_NOT_MAPPED;
        dataAddress_ = args[0];
        dataRemaining_ = args[1];
        return CMD_SUCCESS;
    }
    case 'P':
        if (!count(sectorArgs))
            return PARAM_ERROR;
        if (!unlocked_)
            return CMD_LOCKED;
        return memory_.prepare(args[0], args[1], bankOf());
    case 'E':
        if (!count(sectorArgs))
            return PARAM_ERROR;
        if (!unlocked_)
            return CMD_LOCKED;
        return memory_.erase(args[0], args[1], bankOf());
    case 'C':
        if (!count(3))
            return PARAM_ERROR;
        if (!unlocked_)
            return CMD_LOCKED;
    {
        const uint32_t status = memory_.copyRamToFlash(args[0], args[1], args[2]);
        memory_.settleWrites();
        return status;
    }
    case 'I': {
        if (!count(sectorArgs))
            return PARAM_ERROR;
        uint32_t offset = 0, contents = 0;
        uint32_t status = memory_.blankCheck(args[0], args[1], bankOf(), &offset, &contents);
        // On the ARM7 parts sector 0 never reads blank in ISP: its first 64 bytes show the boot
        // block's vectors (UM10139, blank check command).
        if (model_.vectorsRemapped && args[0] == 0
            && (status == CMD_SUCCESS || status == SECTOR_NOT_BLANK)) {
            status = SECTOR_NOT_BLANK;
            offset = 0;
            contents = 0xE59FF018u;
        }
        if (status == SECTOR_NOT_BLANK)
            *results = number(offset) + number(contents);
        return status;
    }
    case 'M': {
        if (!count(3))
            return PARAM_ERROR;
        if (args[0] % 4 != 0 || args[1] % 4 != 0)
            return ADDR_ERROR;
        if (args[2] % 4 != 0)
            return COUNT_ERROR;
        std::vector<uint8_t> a(args[2]), b(args[2]);
        if (!readForHost(args[0], args[2], a.data()) || !readForHost(args[1], args[2], b.data()))
            return ADDR_NOT_MAPPED;
        for (uint32_t i = 0; i < args[2]; i += 4) {
            if (!std::equal(a.begin() + i, a.begin() + i + 4, b.begin() + i)) {
                *results = number(i);
                return COMPARE_ERROR;
            }
        }
        return CMD_SUCCESS;
    }
    case 'G': {
        if (!unlocked_)
            return CMD_LOCKED;
        const uint32_t address = args[0];
        const bool thumb = args[1] != 0;
        if (address % (thumb ? 2 : 4) != 0)
            return ADDR_ERROR;
        if (!memory_.isRam(address, 4) && !memory_.bankAt(address, 4))
            return ADDR_NOT_MAPPED;
        return CMD_SUCCESS;
    }
    case 'X':
        if (model_.pageBytes == 0)
            return INVALID_COMMAND;
        if (!count(2))
            return PARAM_ERROR;
        if (!unlocked_)
            return CMD_LOCKED;
        return memory_.erasePages(args[0], args[1]);
    case 'S':
        if (model_.readCrc)
            return readCrc(args, count(2), results);
        if (!model_.bankArgument)
            return INVALID_COMMAND;
        if (!count(1) || args[0] > 1)
            return PARAM_ERROR;
        if (!unlocked_)
            return CMD_LOCKED;
        memory_.setBootBank(args[0]);
        return CMD_SUCCESS;
    default:
        return INVALID_COMMAND;
    }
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
uint32_t RomBootloader::readCrc(const std::vector<uint32_t> &args, bool argCountOk, std::string *results) const
{
    if (!argCountOk)
        return PARAM_ERROR;
    if (args[0] % 4 != 0)
        return ADDR_ERROR;
    if (args[1] % 4 != 0)
        return COUNT_ERROR;
    std::vector<uint8_t> bytes(args[1]);
    if (!readForHost(args[0], args[1], bytes.data()))
        return ADDR_NOT_MAPPED;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    *results = number(~crc);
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
