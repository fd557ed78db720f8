// SPDX-License-Identifier: GPL-2.0-or-later
// The new boot: a boot program some chips carry instead of the NXP ROM dialogue. It answers the
// probe with "Synchronized-Brenquil", identifies itself (WhoAreYou, UID, K), erases on "E" plus
// an argument line, switches to the fast download (directly after the erase, or on "FAST" when
// so configured) and writes the streamed image into its own flash. At FAST_END it checks the
// image's stamped header and trailing CRC-32 as it would before starting the image.
#pragma once
#include <cstdint>
#include <string>

#include "sim/fault/fault_plan.h"
#include "sim/model/chip_memory.h"
#include "sim/model/chip_uart.h"
#include "sim/newboot/fast_receiver.h"
#include "sim/report/report.h"

namespace lpcsim {

struct NewBootOptions {
    uint32_t deviceType = 0x4000A000;
    std::string deviceName = "Brenquil-Demo";
    uint32_t uid[3] = {0xF8000001, 0x89ABCDEF, 0x01234567};  // uid0, uid1, uid2
    uint8_t bootMajor = 1;
    uint8_t bootMinor = 0;
    bool kWithCode = true;        // "K" answers a return-code line "0" before the numbers
    int eraseType = 1;            // 0: argument is a bank number; 1: a count of 2 KiB pages
    bool requireFast = false;     // the fast download starts only after "FAST"
    double fastBaud = 115200;
    bool echoProbe = false;       // the "?" comes back before the answer
    int startupZeros = 0;         // zero bytes before the first answer to the probe
    uint8_t testMark[4] = {0x5A, 0x5A, 0x5A, 0x5A};
};

class NewBoot {
public:
    NewBoot(ChipMemory &memory, ChipUart &uart, FaultPlan &faults, Report &report,
            const NewBootOptions &options);

    void receive(uint8_t byte);
    void setHostBaud(double baud) { hostBaud_ = baud; }
    void reset();
    // True once, after FAST_END: the boot restarts into the image (or back into itself).
    bool takeRestart();
    bool inFastDownload() const { return state_ == State::Fast; }

private:
    enum class State { Autobaud, Text, EraseArgument, AwaitFast, Fast };

    void line(const std::string &text);
    void reply(const std::string &answer);
    void erase(const std::string &argument);
    void finish();

    ChipMemory &memory_;
    ChipUart &uart_;
    FaultPlan &faults_;
    Report &report_;
    NewBootOptions options_;
    FastReceiver fast_;
    State state_ = State::Autobaud;
    std::string line_;
    double hostBaud_ = 0;
    int commandCount_ = 0;
    bool restart_ = false;
    bool firstProbe_ = true;
};

}  // namespace lpcsim
