// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/fault/fault_plan.h"

#include <cctype>
#include <cstdlib>

namespace lpcsim {

namespace {

bool parseNumber(const std::string &text, uint64_t *value)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

bool positive(const std::string &text, int *value)
{
    uint64_t v = 0;
    if (!parseNumber(text, &v) || v == 0 || v > 1000000000)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// Splits "A:B" at the first colon; rest is empty when there is none.
void splitColon(const std::string &text, std::string *head, std::string *rest, bool *hasRest)
{
    const auto colon = text.find(':');
    *hasRest = colon != std::string::npos;
    *head = text.substr(0, colon);
    *rest = *hasRest ? text.substr(colon + 1) : std::string();
}

// "\r" and "\n" in a fault text stand for CR and LF.
std::string unescape(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
            out += text[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool FaultPlan::add(const std::string &text, std::string *error)
{
    const auto eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const std::string args = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    std::string head, rest;
    bool hasRest = false;
    splitColon(args, &head, &rest, &hasRest);
    auto fail = [&](const std::string &why) {
        *error = "--fault " + text + ": " + why;
        return false;
    };

    const std::pair<const char *, uint64_t *> byteFaults[] = {
        {"drop", &dropTx}, {"corrupt", &corruptTx}, {"drop-in", &dropRx},
        {"corrupt-in", &corruptRx},
    };
    for (const auto &f : byteFaults) {
        if (name == f.first) {
            if (!parseNumber(args, f.second) || *f.second == 0)
                return fail("expects a byte number from 1");
            return true;
        }
    }
    if (name == "silent-after") {
        if (!parseNumber(args, &silentAfter))
            return fail("expects a byte count from 0");
        goesSilent = true;
        return true;
    }
    if (name == "fast-silent") {
        if (!positive(head, &fastSilentBlock) || (rest != "header" && rest != "data"))
            return fail("expects fast-silent=N:header or fast-silent=N:data, N from 1");
        fastSilentInData = rest == "data";
        return true;
    }
    const std::pair<const char *, bool *> switches[] = {
        {"no-sync", &noSync}, {"sync-unconfirmed", &syncUnconfirmed},
        {"crystal-refused", &crystalRefused}, {"k-no-echo", &kNoEcho}, {"j-no-echo", &jNoEcho},
    };
    for (const auto &s : switches) {
        if (name == s.first) {
            if (!args.empty())
                return fail("takes no arguments");
            *s.second = true;
            return true;
        }
    }
    if (name == "resend") {
        if (!positive(head, &resendTimes))
            return fail("expects resend=K[:BLOCK], K from 1");
        if (hasRest) {
            if (rest == "last")
                resendBlock = -1;
            else if (!positive(rest, &resendBlock))
                return fail("BLOCK is a number from 1 or 'last'");
        }
        return true;
    }
    if (name == "refuse") {
        Refusal r;
        uint64_t code = 0;
        if (!hasRest || !parseNumber(rest, &code) || code > 255)
            return fail("expects refuse=N:CODE or refuse=LETTER:CODE");
        if (head.size() == 1 && std::isalpha(static_cast<unsigned char>(head[0])))
            r.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(head[0])));
        else if (!positive(head, &r.commandNumber))
            return fail("N is a command number from 1");
        r.code = static_cast<uint32_t>(code);
        refusals.push_back(r);
        return true;
    }
    if (name == "extra" || name == "stale") {
        int *number = name == "extra" ? &extraAfter : &staleBefore;
        if (!positive(head, number))
            return fail("expects " + name + "=N[:TEXT], N from 1");
        if (hasRest)
            (name == "extra" ? extraText : staleText) = unescape(rest);
        return true;
    }
    if (name == "fast-crc") {
        if (!positive(args, &fastCrcBlock))
            return fail("expects fast-crc=N, N from 1");
        return true;
    }
    if (name == "fast-lose" || name == "fast-answer-lost") {
        if (!positive(args, name == "fast-lose" ? &fastLoseBlock : &fastAnswerLostBlock))
            return fail("expects " + name + "=N, N from 1");
        return true;
    }
    if (name == "fast-range") {
        if (!positive(head, &fastRangeBlock) || (hasRest && !positive(rest, &fastRangeTimes)))
            return fail("expects fast-range=N[:K], both from 1");
        return true;
    }
    if (name == "fast-iap") {
        uint64_t status = 0;
        if (!positive(head, &fastIapBlock) || !hasRest || !parseNumber(rest, &status) || status == 0
            || status > 31)
            return fail("expects fast-iap=N:STATUS, STATUS 1..31");
        fastIapStatus = static_cast<uint32_t>(status);
        return true;
    }
    if (name == "flash-lost" || name == "flash-misplaced") {
        if (!positive(args, name == "flash-lost" ? &flashLostCopy : &flashMisplacedCopy))
            return fail("expects " + name + "=N, N from 1");
        return true;
    }
    if (name == "line-max") {
        uint64_t baud = 0;
        if (!parseNumber(args, &baud) || baud == 0)
            return fail("expects line-max=BAUD, BAUD from 1");
        lineMaxBaud = static_cast<double>(baud);
        return true;
    }
    return fail("unknown fault");
}

bool FaultPlan::refusal(int commandNumber, char letter, uint32_t *code)
{
    for (auto &r : refusals) {
        if (r.used)
            continue;
        if ((r.commandNumber != 0 && r.commandNumber == commandNumber)
            || (r.letter != 0 && r.letter == letter)) {
            r.used = true;
            *code = r.code;
            return true;
        }
    }
    return false;
}

const char *faultHelp()
{
    return
        "  drop=N              the chip's N-th sent byte is lost (N from 1, whole run)\n"
        "  corrupt=N           the chip's N-th sent byte arrives inverted (XOR 0xFF)\n"
        "  drop-in=N           the N-th byte sent to the chip is lost\n"
        "  corrupt-in=N        the N-th byte sent to the chip arrives inverted\n"
        "  silent-after=N      the chip sends N bytes, then nothing more and ignores input\n"
        "  fast-silent=N:PART  the chip falls silent halfway through fast-download block N's\n"
        "                      header or data (PART: header, data)\n"
        "  resend=K[:B]        data block B (1-based over the run, or 'last' = the last block\n"
        "                      of a W) has its checksum answered RESEND K times (B defaults to 1)\n"
        "  refuse=N:CODE       the N-th command line is answered with return code CODE\n"
        "  refuse=L:CODE       the first command with letter L is answered with CODE\n"
        "  extra=N[:TEXT]      TEXT (default X) follows the answer to the N-th command line\n"
        "  stale=N[:TEXT]      TEXT (default STALE\\r\\n) goes out just before the answer to the\n"
        "                      N-th command line; on UDP as a datagram of its own\n"
        "  fast-crc=N          fast-download block N is answered FAST_CRC_ERROR ('C')\n"
        "  fast-range=N[:K]    the header of block N is answered FAST_OUT_OF_RANGE ('B') K times\n"
        "  fast-iap=N:STATUS   block N is answered 0x60+STATUS (the IAP copy fails with STATUS)\n"
        "  fast-lose=N         RAM loader: the middle data byte of block N is lost on the way in\n"
        "  fast-answer-lost=N  RAM loader: the answer to block N's data is lost on the way out\n"
        "  flash-lost=N        the N-th copy into flash (C or IAP 51) reports success, a compare\n"
        "                      right after it agrees, but the bytes are not kept\n"
        "  flash-misplaced=N   the same, but the bytes land one copy size higher (lower at the end)\n"
        "  line-max=BAUD       bytes to the chip arrive garbled while its UART runs above BAUD\n"
        "  no-sync             the probe \"?\" is never answered\n"
        "  sync-unconfirmed    \"Synchronized\" is echoed but not confirmed with OK\n"
        "  crystal-refused     the crystal line is echoed and answered 1 instead of OK\n"
        "  k-no-echo           K is answered without its echo\n"
        "  j-no-echo           J is answered without its echo\n";
}

}  // namespace lpcsim
