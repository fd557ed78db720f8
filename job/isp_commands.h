// SPDX-License-Identifier: GPL-2.0-or-later
// The NXP ROM bootloader's ISP commands, one function each (UM10360 chapter 32.8, UM10139
// chapter 21.8, UM10800 chapter 25.5): each sends its command line through the channel, reads
// the answer and says how it came. Every command line the job sends to the ROM is built here,
// and every wait for the ROM's answer is one of the rows of ISP_TIMEOUTS.
//
// The ROM echoes each command line while echo is on (the default; "A 0" turns it off), then
// answers the return code on a line of its own, then the command's data lines, if any. The
// functions neither drain the input before they send nor ask for a cancel: the stages decide
// that, as they decide what a refusal means to them.
#pragma once
#include <cstdint>
#include <string>

class IspChannel;

// How long the ROM may take to answer, in one table.
struct IspTimeouts {
    int commandMs;         // the echo and return code of any command: the ROM answers at once
    int speedConfirmMs;    // the first command after "B": the line carries the new speed or not
    int wholeEraseMs;      // "E" of every sector: 400 ms on the LPC2xxx parts, with room
    int blankCheckMs;      // "I": the ROM reads the whole sector before it answers
    int crcBytesPerMs;     // "S": added per byte; the ROM's CRC runs at well over 256 bytes/ms
    int binaryBytesPerMs;  // "R" in binary (LPC8xx): 38400 baud carries 3.84 bytes a millisecond
};
inline constexpr IspTimeouts ISP_TIMEOUTS = {2000, 500, 5000, 5000, 256, 3};

// What came back for one command.
enum class IspStatus {
    Code,       // the echo (where echo is on), then a return code line: IspReply::code
    NoAnswer,   // nothing at all within the time-out
    WrongEcho,  // something came, but not the command's echo first (another answer, a stale line)
    Garbled,    // the echo came, but no return code line as the ROM writes it (cut short, other text)
};

// The ROM's return codes the job acts on (UM10360 Table 587).
constexpr int ISP_CMD_SUCCESS = 0;
constexpr int ISP_SECTOR_NOT_BLANK = 8;
constexpr int ISP_CODE_READ_PROTECTION_ENABLED = 19;

struct IspReply {
    IspStatus status = IspStatus::NoAnswer;
    int code = -1;          // the return code when status is Code
    std::string command;    // the command line as sent, for the log

    bool ok() const { return status == IspStatus::Code && code == ISP_CMD_SUCCESS; }
    bool refusedForProtection() const
    {
        return status == IspStatus::Code && code == ISP_CODE_READ_PROTECTION_ENABLED;
    }
    // The command's echo came whole (whatever followed it).
    bool echoed() const { return status == IspStatus::Code || status == IspStatus::Garbled; }
};

// Judges one reply (zero-terminated, as received): echo is the command line it must begin
// with, or null while the ROM's echo is off. *dataAt receives the offset just after the return
// code line (the command's data lines start there); withData false asks that nothing follows.
IspReply judgeIspReply(const char *reply, const char *echo, bool withData, int *dataAt = nullptr);

// Sectors for P, E and I: the parts whose sectors count within a bank (LPC18xx/43xx) name the
// bank (0 = A) after the sector numbers; the others take the two numbers alone.
struct IspSectors {
    int first = 0;
    int last = 0;
    int bank = 0;
    bool bankArgument = false;
};
// The sectors first..last of bank on catalogue row partIndex.
IspSectors ispSectorsFor(int partIndex, int first, int last, int bank);

// "U 23130": unlocks Flash Write, Erase and Go.
IspReply ispUnlock(IspChannel &channel, int timeoutMs = ISP_TIMEOUTS.commandMs);
// "W address bytes": the data phase follows on success (isp_data_phase.h).
IspReply ispWriteToRam(IspChannel &channel, uint32_t address, int bytes);
// "G address A|T": the ROM answers before it jumps; the program then speaks for itself.
IspReply ispGo(IspChannel &channel, uint32_t address, bool thumb);
// "P first last [bank]" and "E first last [bank]".
IspReply ispPrepare(IspChannel &channel, const IspSectors &sectors);
IspReply ispErase(IspChannel &channel, const IspSectors &sectors, int timeoutMs = ISP_TIMEOUTS.commandMs);
// "C flash ram bytes".
IspReply ispCopy(IspChannel &channel, uint32_t flashAddress, uint32_t ramAddress, int bytes);
// "M address1 address2 bytes".
IspReply ispCompare(IspChannel &channel, uint32_t address1, uint32_t address2, int bytes);
// "B baud 1": the ROM answers at the old speed and then listens at the new one.
IspReply ispSetBaud(IspChannel &channel, int baud);
// "A 0" / "A 1". Echo goes off while it is on (its echo comes back), and on while it is off
// (only the code comes back): that is the only order the job uses.
IspReply ispSetEcho(IspChannel &channel, bool on);

// "J": the part identification word; the LPC18xx/43xx answer a second word (the flash
// configuration) on a line of its own, which is waited for where the first word says it comes.
struct IspPartId {
    uint32_t id = 0;            // 0 unless the ROM answered code 0
    bool hasSecondWord = false;
    uint32_t secondWord = 0;
};
IspReply ispReadPartId(IspChannel &channel, IspPartId *partId);
// "K": the boot code version, two lines, minor number first; *version = major * 256 + minor.
// The new boot answers it too, with the return code line or without it.
IspReply ispReadBootVersion(IspChannel &channel, uint32_t *version);
// "N": the four words of the device serial number. A line an earlier answer left before the
// echo is skipped. ok() only when all four words came whole.
IspReply ispReadSerialNumber(IspChannel &channel, uint32_t words[4]);
// "S address bytes": the CRC-32 of the range (LPC8xx/LPC11Uxx ROMs). ok() only with the CRC.
IspReply ispReadCrc(IspChannel &channel, uint32_t address, uint32_t bytes, uint32_t *crc);
// "R address bytes", sent with echo off: only the return code comes back, then the data phase
// (verify_flash.cpp, rom_read.h).
IspReply ispReadMemory(IspChannel &channel, uint32_t address, int bytes);
// "I first last [bank]": code 0 blank, or SECTOR_NOT_BLANK followed by the offset of the first
// word that is not blank and that word, each on a line of its own.
struct IspBlank {
    bool blank = true;
    uint32_t offset = 0;  // not blank: from the start of the first sector
    uint32_t word = 0;
};
IspReply ispBlankCheck(IspChannel &channel, const IspSectors &sectors, IspBlank *blank);
