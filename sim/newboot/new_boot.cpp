// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/newboot/new_boot.h"

#include <cctype>
#include <cstdio>

#include "sim/fast/checksums.h"
#include "sim/model/return_codes.h"

namespace lpcsim {

namespace {

constexpr uint32_t kHeaderOffset = 0x1000;
constexpr uint32_t kHeaderMagic = 0x51FA1BF0;
constexpr uint32_t kPageSize = 2048;
constexpr size_t kMaxLine = 256;

uint32_t word(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string hex8(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

}  // namespace

NewBoot::NewBoot(ChipMemory &memory, ChipUart &uart, FaultPlan &faults, Report &report,
                 const NewBootOptions &options)
    : memory_(memory), uart_(uart), faults_(faults), report_(report), options_(options),
      fast_(memory, uart, faults, report, options_.testMark)
{
}

void NewBoot::reset()
{
    state_ = State::Autobaud;
    line_.clear();
    uart_.setBaud(0);
}

bool NewBoot::takeRestart()
{
    const bool r = restart_;
    restart_ = false;
    return r;
}

void NewBoot::receive(uint8_t byte)
{
    if (state_ == State::Fast) {
        fast_.receive(byte);
        if (fast_.ended())
            finish();
        return;
    }
    if (byte == '?' && line_.empty() && (state_ == State::Autobaud || state_ == State::Text)) {
        if (faults_.noSync)
            return;
        if (hostBaud_ > 0)
            uart_.setBaud(hostBaud_);
        std::string answer = options_.echoProbe ? "?" : "";
        if (firstProbe_)
            answer.append(static_cast<size_t>(options_.startupZeros), '\0');
        firstProbe_ = false;
        uart_.send(answer + "Synchronized-Brenquil\r\n");
        uart_.endAnswer();
        state_ = State::Text;
        return;
    }
    if (state_ == State::Autobaud || byte == '\r')
        return;
    if (byte != '\n') {
        if (line_.size() < kMaxLine)
            line_ += static_cast<char>(byte);
        return;
    }
    std::string text;
    text.swap(line_);
    line(text);
}

void NewBoot::reply(const std::string &answer)
{
    if (faults_.staleBefore == commandCount_)
        uart_.sendAlone(faults_.staleText);
    uart_.send(answer);
    if (faults_.extraAfter == commandCount_)
        uart_.send(faults_.extraText);
    uart_.endAnswer();
}

void NewBoot::line(const std::string &text)
{
    ++commandCount_;
    report_.command(text);
    uint32_t code = 0;
    const char letter = text.size() == 1 ? text[0] : 0;
    if (state_ == State::EraseArgument) {
        state_ = State::Text;
        // A refusal aimed at "E" (by letter) or at either of its two lines refuses the erase.
        if (faults_.refusal(commandCount_ - 1, 'E', &code) || faults_.refusal(commandCount_, 0, &code)) {
            reply("E\r\n" + text + "\r\n" + std::to_string(code) + "\r\n");
            return;
        }
        erase(text);
        return;
    }
    if (text == "E") {
        state_ = State::EraseArgument;
        return;
    }
    if (faults_.refusal(commandCount_, letter, &code)) {
        reply(text + "\r\n" + std::to_string(code) + "\r\n");
        return;
    }
    if (text == "WhoAreYou") {
        // Characters 0..20: the name, 23..30: the device type in hexadecimal.
        std::string name = options_.deviceName.substr(0, 21);
        name.resize(21, ' ');
        char version[32];
        std::snprintf(version, sizeof version, " boot V%u.%u", options_.bootMajor, options_.bootMinor);
        reply(name + ", " + hex8(options_.deviceType) + version + "\r\nready\r\n0\r\n");
    } else if (text == "UID") {
        reply(hex8(options_.uid[2]) + hex8(options_.uid[1]) + hex8(options_.uid[0]) + "\r\n0\r\n");
    } else if (text == "K") {
        const std::string echo = faults_.kNoEcho ? "" : "K\r\n";
        reply(echo + (options_.kWithCode ? "0\r\n" : "") + std::to_string(options_.bootMinor) + "\r\n"
              + std::to_string(options_.bootMajor) + "\r\n");
    } else if (text == "FAST") {
        if (state_ != State::AwaitFast) {
            reply("FAST\r\n1\r\n");  // not after an erase: refused
            return;
        }
        reply("FAST\r\n0\r\n");
        state_ = State::Fast;
        uart_.setBaud(options_.fastBaud);
        fast_.start();
    } else {
        reply(text + "\r\n" + std::to_string(INVALID_COMMAND) + "\r\n");
    }
}

void NewBoot::erase(const std::string &argument)
{
    const std::string echo = "E\r\n" + argument + "\r\n";
    bool numeric = !argument.empty() && argument.size() <= 6;
    for (char c : argument)
        numeric &= std::isdigit(static_cast<unsigned char>(c)) != 0;
    const uint32_t value = numeric ? static_cast<uint32_t>(std::stoul(argument)) : 0;
    uint32_t status = numeric ? CMD_SUCCESS : PARAM_ERROR;
    if (status == CMD_SUCCESS && options_.eraseType == 0) {
        FlashBank *bank = memory_.bank(value);
        if (!bank) {
            status = INVALID_SECTOR;
        } else {
            bank->prepare(0, bank->sectorCount() - 1);
            bank->erase(0, bank->sectorCount() - 1);
            report_.event("new boot erased " + bank->name());
        }
    } else if (status == CMD_SUCCESS) {
        FlashBank *bank = memory_.bank(0);
        const uint32_t pages = value;
        if (pages == 0 || pages * kPageSize > bank->size()) {
            status = INVALID_SECTOR;
        } else {
            bank->erase(0, bank->sectorOf(pages * kPageSize - 1));
            report_.event("new boot erased " + std::to_string(pages) + " pages of " + bank->name());
        }
    }
    reply(echo + std::to_string(status) + "\r\n");
    if (status != CMD_SUCCESS)
        return;
    if (options_.requireFast) {
        state_ = State::AwaitFast;
    } else {
        state_ = State::Fast;
        uart_.setBaud(options_.fastBaud);
        fast_.start();
    }
}

void NewBoot::finish()
{
    NewBootResult &r = report_.newBoot;
    r = NewBootResult();
    r.finished = true;
    r.bank = fast_.bank();
    FlashBank *bank = memory_.bank(r.bank);
    r.bankName = bank ? bank->name() : "";
    const uint8_t *image = bank ? bank->data() : nullptr;
    const uint32_t size = bank ? bank->size() : 0;
    auto fail = [&](const std::string &why) {
        if (r.problem.empty())
            r.problem = why;
    };
    if (!image || size < kHeaderOffset + 0x20) {
        fail("no flash bank");
    } else {
        const uint8_t *h = image + kHeaderOffset;
        r.length = word(h + 8);
        r.uid[0] = word(h + 12);
        r.uid[1] = word(h + 16);
        r.uid[2] = word(h + 20);
        bool ok = true;
        if (word(h) != kHeaderMagic || word(h + 24) != kHeaderMagic) {
            fail("header magic words missing at 0x1000/0x1018");
            ok = false;
        }
        if (r.length % 4 != 0 || r.length < kHeaderOffset + 0x20 || r.length > size) {
            fail("programLength " + std::to_string(r.length) + " is not a plausible image length");
            ok = false;
        } else if (r.length != fast_.highestWritten()) {
            fail("programLength " + std::to_string(r.length) + " but the blocks written end at "
                 + std::to_string(fast_.highestWritten()));
            ok = false;
        }
        for (int i = 0; i < 3; ++i) {
            if (r.uid[i] != options_.uid[i]) {
                fail("uid" + std::to_string(i) + " in the header is " + hex8(r.uid[i]) + ", the chip's is "
                     + hex8(options_.uid[i]));
                ok = false;
            }
        }
        r.headerOk = ok;
        if (r.length % 4 == 0 && r.length >= 8 && r.length <= size) {
            r.crcStored = word(image + r.length - 4);
            r.crcComputed = crc32Stm32(image, r.length / 4 - 1, 0xFFFFFFFF);
            r.crcOk = r.crcStored == r.crcComputed;
            if (!r.crcOk)
                fail("CRC-32 stored " + hex8(r.crcStored) + ", computed " + hex8(r.crcComputed));
        }
    }
    report_.event("new boot: image check " + std::string(r.headerOk && r.crcOk ? "passed" : "failed")
                  + (r.problem.empty() ? "" : ": " + r.problem));
    restart_ = true;
    state_ = State::Autobaud;
    line_.clear();
}

}  // namespace lpcsim
