// SPDX-License-Identifier: GPL-2.0-or-later
// The NXP ROM bootloader's ISP dialogue: autobaud on "?", the "Synchronized" handshake, the
// crystal line, then the command set (U A W R P C E G J K M I N B S, X on the LPC8xx) with NXP's
// return codes, echo, and the data phases of W and R: UU-encoded with block checksums, or plain
// bytes on the LPC8xx.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/fault/fault_plan.h"
#include "sim/model/chip_memory.h"
#include "sim/model/chip_uart.h"
#include "sim/model/read_protection.h"
#include "sim/report/report.h"

namespace lpcsim {

struct RomOptions {
    uint32_t partId = 0;
    uint8_t bootMajor = 0;
    uint8_t bootMinor = 0;
    bool echoProbe = false;     // the "?" comes back before "Synchronized" (noise on the line)
    int startupZeros = 0;       // zero bytes before the first "Synchronized"
    // An older LPC21xx/22xx ROM with a single protection level that answers Compare (M) on a
    // protected chip; every other command keeps the rules of sim/isp/crp_rules.cpp.
    bool compareUnderCrp = false;
    // While echo is on, the host's OK/RESEND during R's data phase come back too, as every
    // other character does (UM10429 Table 154 does not say either way).
    bool echoReadAnswers = false;
    uint32_t serial[4] = {0x00000001, 0x23456789, 0xABCDEF01, 0x10203040};  // N
};

class RomBootloader {
public:
    // go: the chip leaves ISP to run code ("G"); baud: "B" changed the line speed.
    using GoHook = std::function<void(uint32_t address, bool thumb)>;

    RomBootloader(ChipMemory &memory, ChipUart &uart, FaultPlan &faults, Report &report,
                  const RomOptions &options, GoHook go);

    void receive(uint8_t byte);
    void reset();  // as after a chip reset: autobaud, locked, echo on
    // The speed the host used for the "?" that started autobaud is passed in before it.
    void setHostBaud(double baud) { hostBaud_ = baud; }
    // The code read protection this ISP session enforces, as the chip read it at reset.
    void setProtection(CrpLevel level) { protection_ = level; }

private:
    enum class State { Autobaud, AwaitSync, AwaitCrystal, Command, WriteData, ReadData };

    void probe();
    void lineComplete(const std::string &line);
    void handshake(const std::string &line);
    void command(const std::string &line);
    void echo(uint8_t byte);
    void reply(const std::string &answer);
    uint32_t execute(char letter, const std::vector<uint32_t> &args, const std::string &line,
                     std::string *results);
    void binaryDataByte(uint8_t byte);
    void sendReadBinary();
    void writeDataLine(const std::string &line);
    void writeChecksum(const std::string &line);
    void readAnswer(const std::string &line);
    void sendReadBlock();
    uint32_t readCrc(const std::vector<uint32_t> &args, bool argCountOk, std::string *results) const;
    bool readForHost(uint32_t address, uint32_t length, uint8_t *out) const;

    ChipMemory &memory_;
    ChipUart &uart_;
    FaultPlan &faults_;
    Report &report_;
    RomOptions options_;
    GoHook go_;
    const ChipModel &model_;

    State state_ = State::Autobaud;
    std::string line_;
    bool lineOverflow_ = false;
    bool lineStarted_ = false;  // a character other than CR/LF of the current line has arrived
    bool lineEcho_ = true;      // the current line is echoed
    bool echo_ = true;
    bool unlocked_ = false;
    CrpLevel protection_ = CrpLevel::None;
    bool firstSync_ = true;
    double hostBaud_ = 0;
    int commandCount_ = 0;  // command lines counted for the fault switches
    int dataBlockCount_ = 0;

    // Data phase of W (host to chip) and R (chip to host).
    uint32_t dataAddress_ = 0;
    uint32_t dataRemaining_ = 0;
    std::vector<uint8_t> block_;  // bytes of the current 20-line block
    int blockLines_ = 0;
    bool blockBad_ = false;
    int blockResends_ = 0;
    uint32_t readBlockLength_ = 0;
};

}  // namespace lpcsim
