// SPDX-License-Identifier: GPL-2.0-or-later
// Fault switches (--fault NAME[=ARGS]). Each one breaks one thing the host must survive or
// report; the spellings are listed in sim/README.md and by --help.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lpcsim {

struct FaultPlan {
    // Byte faults, counted from 1 over the whole run.
    uint64_t dropTx = 0;         // drop=N: the chip's N-th sent byte is lost
    uint64_t corruptTx = 0;      // corrupt=N: the chip's N-th sent byte arrives inverted
    uint64_t dropRx = 0;         // drop-in=N: the N-th byte sent to the chip is lost
    uint64_t corruptRx = 0;      // corrupt-in=N: the N-th byte sent to the chip arrives inverted
    bool goesSilent = false;     // silent-after=N: after N sent bytes the chip says nothing more
    uint64_t silentAfter = 0;
    // fast-silent=N:header|data: the chip falls silent halfway through fast-download block N's
    // header or data (blocks counted as for fast-crc).
    int fastSilentBlock = 0;
    bool fastSilentInData = false;
    void silenceNow() { goesSilent = true; silentAfter = 0; }

    // Checksums of the ISP data phase: the block gets RESEND this many times.
    int resendTimes = 0;         // resend=K[:B]
    int resendBlock = 1;         // B: 1-based data block of the run; -1 = the last block of a W

    struct Refusal {
        int commandNumber = 0;   // 1-based command line, or 0 when letter is used
        char letter = 0;
        uint32_t code = 0;
        bool used = false;
    };
    std::vector<Refusal> refusals;  // refuse=N:CODE, refuse=L:CODE

    int extraAfter = 0;          // extra=N[:TEXT]
    std::string extraText = "X";
    int staleBefore = 0;         // stale=N[:TEXT]
    std::string staleText = "STALE\r\n";

    int fastCrcBlock = 0;        // fast-crc=N
    int fastRangeBlock = 0;      // fast-range=N[:K]
    int fastRangeTimes = 1;
    int fastLoseBlock = 0;       // fast-lose=N: a data byte of block N never reaches the loader
    int fastAnswerLostBlock = 0; // fast-answer-lost=N: the loader's answer to block N is lost
    int fastIapBlock = 0;        // fast-iap=N:STATUS
    uint32_t fastIapStatus = 0;

    // flash-lost=N / flash-misplaced=N: the N-th copy into flash (ISP C and IAP 51 alike,
    // counted from 1) is reported done, and a compare right after it agrees, but the bytes are
    // not kept / end up one copy size higher (lower at the flash's end).
    int flashLostCopy = 0;
    int flashMisplacedCopy = 0;

    double lineMaxBaud = 0;      // line-max=BAUD: bytes to the chip garbled above BAUD

    bool noSync = false;           // no-sync
    bool syncUnconfirmed = false;  // sync-unconfirmed
    bool crystalRefused = false;   // crystal-refused
    bool kNoEcho = false;          // k-no-echo
    bool jNoEcho = false;          // j-no-echo

    // Adds one --fault argument; false with a reason for a spelling it does not know.
    bool add(const std::string &text, std::string *error);

    // The return code that refuses this command line, if a refusal matches it (used once).
    bool refusal(int commandNumber, char letter, uint32_t *code);
};

// The help text listing every fault spelling.
const char *faultHelp();

}  // namespace lpcsim
