// SPDX-License-Identifier: GPL-2.0-or-later
// The NXP ROM bootloader's ISP dialogue: autobaud on "?", the "Synchronized" handshake, the
// crystal line, then the command set (U A W R P C E G J K M I N B S, X on the LPC8xx), one row
// of a table per command, with NXP's return codes, echo, and the data phases of W and R:
// UU-encoded with block checksums, or plain bytes on the LPC8xx.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/fault/fault_plan.h"
#include "sim/isp/crp_rules.h"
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

    // What a command's handler is given: the numbers of its line (a bank number last where it
    // takes one; G's mode letter is not a number), the bank (0 where the command or the model
    // takes none), G's mode letter, the line for the report, and the text that follows the
    // return code.
    struct Call {
        const std::vector<uint32_t> &args;
        uint32_t bank;
        char mode;
        const std::string &line;
        std::string *results;
    };
    using Handler = uint32_t (RomBootloader::*)(const Call &call);
    using After = void (RomBootloader::*)(const Call &call);

    // One row of the ROM's command table (rom_bootloader.cpp). A line is answered in this order:
    // arguments that are not numbers, then code read protection, then a command the model does
    // not have, the argument count, the argument values (check), the unlock, and the command.
    struct Command {
        char letter;
        int numbers;       // its numbers, the bank number not counted
        bool bank;         // a bank number follows where the model's P/E/I take one (bankArgument)
        bool mode;         // a mode letter follows the numbers (G: A or T)
        bool unlock;       // answers CMD_LOCKED until U has unlocked the ROM
        CrpRule crp;       // what code read protection refuses (sim/isp/crp_rules.cpp)
        bool (*has)(const ChipModel &model);  // which models have it; nullptr: every one
        Handler check;     // argument values refused before the unlock is asked; nullptr: none
        Handler run;
        After then;        // once its success is answered; nullptr: nothing more
    };
    static const Command kCommands[];
    const Command *findCommand(char letter) const;

    void probe();
    void lineComplete(const std::string &line);
    void handshake(const std::string &line);
    void command(const std::string &line);
    void echo(uint8_t byte);
    void reply(const std::string &answer);
    uint32_t answer(const Command *row, size_t arguments, const Call &call);

    // The commands (U A B J K N W R P E C I M G X S); the handlers and what follows a success.
    uint32_t unlock(const Call &call);
    uint32_t echoValue(const Call &call);
    uint32_t setEcho(const Call &call);
    void echoAfter(const Call &call);
    uint32_t baudRate(const Call &call);
    void baudAfter(const Call &call);
    uint32_t partId(const Call &call);
    uint32_t bootVersion(const Call &call);
    uint32_t serialNumber(const Call &call);
    uint32_t writeToRam(const Call &call);
    void writeAfter(const Call &call);
    uint32_t readMemory(const Call &call);
    void readAfter(const Call &call);
    uint32_t prepare(const Call &call);
    uint32_t erase(const Call &call);
    uint32_t copy(const Call &call);
    uint32_t blankCheck(const Call &call);
    uint32_t compare(const Call &call);
    uint32_t goMode(const Call &call);
    uint32_t go(const Call &call);
    void goAfter(const Call &call);
    uint32_t erasePages(const Call &call);
    uint32_t readCrc(const Call &call);
    uint32_t bootBankValue(const Call &call);
    uint32_t selectBootBank(const Call &call);

    void binaryDataByte(uint8_t byte);
    void sendReadBinary();
    void writeDataLine(const std::string &line);
    void writeChecksum(const std::string &line);
    void readAnswer(const std::string &line);
    void sendReadBlock();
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
