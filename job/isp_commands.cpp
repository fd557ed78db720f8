// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "job/isp_channel.h"
#include "job/isp_reply.h"
#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

namespace {

constexpr int REPLY_SIZE = 128;  // every answer but a data phase fits in 127 bytes

struct Answer {
    char text[REPLY_SIZE] = {};
    int received = 0;
};

// Sends the line and receives up to lineCount lines of its answer.
void ask(IspChannel &channel, const char *line, int lineCount, int timeoutMs, Answer &answer)
{
    channel.send(line);
    channel.receiveLines(answer.text, REPLY_SIZE - 1, &answer.received, lineCount, timeoutMs);
}

// A command whose answer is its echo and a return code, nothing more.
IspReply plainCommand(IspChannel &channel, const char *line, int timeoutMs)
{
    Answer answer;
    ask(channel, line, 2, timeoutMs, answer);
    IspReply reply = judgeIspReply(answer.text, line, false);
    reply.command = line;
    return reply;
}

void formatSectors(char *out, size_t size, char letter, const IspSectors &sectors)
{
    if (sectors.bankArgument)
        snprintf(out, size, "%c %d %d %d\r\n", letter, sectors.first, sectors.last, sectors.bank);
    else
        snprintf(out, size, "%c %d %d\r\n", letter, sectors.first, sectors.last);
}

int countLines(const char *text)
{
    int lines = 0;
    for (const char *c = text; *c; ++c)
        lines += *c == '\n';
    return lines;
}

// The number on the line after the one that ended at offset end ("\r\n", then digits).
bool wordOnNextLine(const char *reply, int end, uint32_t *word)
{
    const char *next = strchr(reply + end, '\n');
    if (!next || !isdigit(static_cast<unsigned char>(next[1])))
        return false;
    *word = readNumberAt(reply, int(next + 1 - reply), 10);
    return true;
}

// The four decimal words of "N", each on its own line; false unless all four came whole.
bool serialWordsFrom(const char *text, uint32_t words[4])
{
    int offset = 0;
    for (int i = 0; i < 4; ++i) {
        if (!isdigit(static_cast<unsigned char>(text[offset])))
            return false;
        int end = 0;
        words[i] = readNumberAt(text, offset, 10, &end);
        if (strncmp(text + end, "\r\n", 2) != 0)
            return false;
        offset = end + 2;
    }
    return true;
}

}  // namespace

IspReply judgeIspReply(const char *reply, const char *echo, bool withData, int *dataAt)
{
    IspReply judged;
    if (reply[0] == 0) {
        judged.status = IspStatus::NoAnswer;
        return judged;
    }
    size_t at = 0;
    if (echo) {
        at = strlen(echo);
        if (strncmp(reply, echo, at) != 0) {
            judged.status = IspStatus::WrongEcho;
            return judged;
        }
    }
    // The ROM writes its code in decimal without leading zeros (UM10360 Table 587 runs to 0x23).
    size_t digits = 0;
    while (digits < 4 && isdigit(static_cast<unsigned char>(reply[at + digits])))
        ++digits;
    const bool canonical = digits > 0 && digits < 4 && !(digits > 1 && reply[at] == '0');
    if (!canonical || strncmp(reply + at + digits, "\r\n", 2) != 0) {
        judged.status = IspStatus::Garbled;
        return judged;
    }
    const size_t end = at + digits + 2;
    if (!withData && reply[end] != 0) {
        judged.status = IspStatus::Garbled;
        return judged;
    }
    judged.status = IspStatus::Code;
    judged.code = int(strtol(reply + at, nullptr, 10));
    if (dataAt)
        *dataAt = int(end);
    return judged;
}

IspSectors ispSectorsFor(int partIndex, int first, int last, int bank)
{
    return {first, last, bank, GetPartTraits(partIndex).bankArgument};
}

IspReply ispUnlock(IspChannel &channel, int timeoutMs)
{
    // The unlock code is fixed (UM10360 32.8.1 "Unlock").
    return plainCommand(channel, "U 23130\r\n", timeoutMs);
}

IspReply ispWriteToRam(IspChannel &channel, uint32_t address, int bytes)
{
    char line[48];
    snprintf(line, sizeof line, "W %lu %d\r\n", static_cast<unsigned long>(address), bytes);
    return plainCommand(channel, line, ISP_TIMEOUTS.commandMs);
}

IspReply ispGo(IspChannel &channel, uint32_t address, bool thumb)
{
    char line[48];
    snprintf(line, sizeof line, "G %lu %c\r\n", static_cast<unsigned long>(address), thumb ? 'T' : 'A');
    return plainCommand(channel, line, ISP_TIMEOUTS.commandMs);
}

IspReply ispPrepare(IspChannel &channel, const IspSectors &sectors)
{
    char line[64];
    formatSectors(line, sizeof line, 'P', sectors);
    return plainCommand(channel, line, ISP_TIMEOUTS.commandMs);
}

IspReply ispErase(IspChannel &channel, const IspSectors &sectors, int timeoutMs)
{
    char line[64];
    formatSectors(line, sizeof line, 'E', sectors);
    return plainCommand(channel, line, timeoutMs);
}

IspReply ispCopy(IspChannel &channel, uint32_t flashAddress, uint32_t ramAddress, int bytes)
{
    char line[64];
    snprintf(line, sizeof line, "C %lu %lu %d\r\n", static_cast<unsigned long>(flashAddress),
             static_cast<unsigned long>(ramAddress), bytes);
    return plainCommand(channel, line, ISP_TIMEOUTS.commandMs);
}

IspReply ispCompare(IspChannel &channel, uint32_t address1, uint32_t address2, int bytes)
{
    char line[64];
    snprintf(line, sizeof line, "M %lu %lu %d\r\n", static_cast<unsigned long>(address1),
             static_cast<unsigned long>(address2), bytes);
    return plainCommand(channel, line, ISP_TIMEOUTS.commandMs);
}

IspReply ispSetBaud(IspChannel &channel, int baud)
{
    char line[32];
    snprintf(line, sizeof line, "B %d 1\r\n", baud);
    return plainCommand(channel, line, ISP_TIMEOUTS.commandMs);
}

IspReply ispSetEcho(IspChannel &channel, bool on)
{
    if (!on)
        return plainCommand(channel, "A 0\r\n", ISP_TIMEOUTS.commandMs);
    // Sent while echo is still off: only its code comes back.
    Answer answer;
    ask(channel, "A 1\r\n", 1, ISP_TIMEOUTS.commandMs, answer);
    IspReply reply = judgeIspReply(answer.text, nullptr, false);
    reply.command = "A 1\r\n";
    return reply;
}

IspReply ispReadPartId(IspChannel &channel, IspPartId *partId)
{
    *partId = IspPartId();
    Answer answer;
    ask(channel, "J\r\n", 3, ISP_TIMEOUTS.commandMs, answer);
    int dataAt = 0;
    IspReply reply = judgeIspReply(answer.text, "J\r\n", true, &dataAt);
    reply.command = "J\r\n";
    if (!reply.ok())
        return reply;
    int idEnd = 0;
    partId->id = readNumberAt(answer.text, dataAt, 10, &idEnd);
    if (!PartIdHasSecondWord(partId->id))
        return reply;
    // Its own line, which a byte stream has not delivered with the first three.
    if (countLines(answer.text) < 4 && answer.received < REPLY_SIZE - 1) {
        int more = 0;
        channel.receiveLines(answer.text + answer.received, REPLY_SIZE - 1 - answer.received, &more, 1,
                             ISP_TIMEOUTS.commandMs);
        answer.received += more;
    }
    partId->hasSecondWord = wordOnNextLine(answer.text, idEnd, &partId->secondWord);
    return reply;
}

IspReply ispReadBootVersion(IspChannel &channel, uint32_t *version)
{
    *version = 0;
    Answer answer;
    ask(channel, "K\r\n", 4, ISP_TIMEOUTS.commandMs, answer);
    IspReply reply = judgeIspReply(answer.text, "K\r\n", true);
    reply.command = "K\r\n";
    if (!reply.echoed())
        return reply;
    // Without the return code line (the new boot may leave it out) the numbers follow the echo.
    int end = 0;
    const int start = strncmp(answer.text + 3, "0\r\n", 3) == 0 ? 6 : 3;
    const uint32_t minor = readNumberAt(answer.text, start, 10, &end);
    const uint32_t major = readNumberAt(answer.text, end + 2, 10);
    *version = major * 256 + minor;
    return reply;
}

IspReply ispReadSerialNumber(IspChannel &channel, uint32_t words[4])
{
    IspReply reply;
    reply.command = "N\r\n";
    channel.send("N\r\n");
    std::string text;
    for (int read = 0; read < 8; ++read) {
        char chunk[REPLY_SIZE] = {};
        int received = 0;
        channel.receiveLines(chunk, REPLY_SIZE - 1, &received, 1, ISP_TIMEOUTS.commandMs);
        if (received <= 0)
            break;
        text.append(chunk, size_t(received));
        const size_t echo = text.find("N\r\n");
        if (echo == std::string::npos)
            continue;
        const std::string answer = text.substr(echo + 3);
        if (answer.compare(0, 3, "0\r\n") != 0 && answer.find('\n') != std::string::npos) {
            // Refused: its code, or whatever stood there.
            const IspReply judged = judgeIspReply(answer.c_str(), nullptr, true);
            reply.status = judged.status == IspStatus::Code ? IspStatus::Code : IspStatus::Garbled;
            reply.code = judged.code;
            return reply;
        }
        if (std::count(answer.begin(), answer.end(), '\n') >= 5) {
            const bool whole = serialWordsFrom(answer.c_str() + 3, words);
            reply.status = whole ? IspStatus::Code : IspStatus::Garbled;
            reply.code = whole ? ISP_CMD_SUCCESS : -1;
            return reply;
        }
    }
    if (text.empty())
        reply.status = IspStatus::NoAnswer;
    else
        reply.status = text.find("N\r\n") == std::string::npos ? IspStatus::WrongEcho : IspStatus::Garbled;
    return reply;
}

IspReply ispReadCrc(IspChannel &channel, uint32_t address, uint32_t bytes, uint32_t *crc)
{
    char line[48];
    snprintf(line, sizeof line, "S %lu %lu\r\n", static_cast<unsigned long>(address),
             static_cast<unsigned long>(bytes));
    Answer answer;
    ask(channel, line, 2, ISP_TIMEOUTS.commandMs + int(bytes / uint32_t(ISP_TIMEOUTS.crcBytesPerMs)), answer);
    int dataAt = 0;
    IspReply reply = judgeIspReply(answer.text, line, true, &dataAt);
    reply.command = line;
    if (!reply.ok())
        return reply;
    // The CRC's line, unless it came with the rest (a datagram holds the whole answer).
    if (!strchr(answer.text + dataAt, '\n')) {
        int more = 0;
        channel.receiveLines(answer.text + answer.received, REPLY_SIZE - 1 - answer.received, &more, 1,
                             ISP_TIMEOUTS.commandMs);
    }
    char *end = nullptr;
    const unsigned long value = strtoul(answer.text + dataAt, &end, 10);
    if (end == answer.text + dataAt || (*end != '\r' && *end != '\n')) {
        reply.status = IspStatus::Garbled;
        reply.code = -1;
        return reply;
    }
    *crc = uint32_t(value);
    return reply;
}

IspReply ispReadMemory(IspChannel &channel, uint32_t address, int bytes)
{
    char line[48];
    snprintf(line, sizeof line, "R %lu %d\r\n", static_cast<unsigned long>(address), bytes);
    Answer answer;
    ask(channel, line, 1, ISP_TIMEOUTS.commandMs, answer);
    IspReply reply = judgeIspReply(answer.text, nullptr, false);
    reply.command = line;
    return reply;
}

IspReply ispBlankCheck(IspChannel &channel, const IspSectors &sectors, IspBlank *blank)
{
    *blank = IspBlank();
    char line[64];
    formatSectors(line, sizeof line, 'I', sectors);
    Answer answer;
    ask(channel, line, 2, ISP_TIMEOUTS.blankCheckMs, answer);
    IspReply reply = judgeIspReply(answer.text, line, true);
    reply.command = line;
    if (reply.status != IspStatus::Code || reply.code != ISP_SECTOR_NOT_BLANK)
        return reply;
    Answer more;
    channel.receiveLines(more.text, REPLY_SIZE - 1, &more.received, 2, ISP_TIMEOUTS.commandMs);
    int next = 0;
    blank->blank = false;
    blank->offset = readNumberAt(more.text, 0, 10, &next);
    blank->word = readNumberAt(more.text, next, 10);
    return reply;
}
