// SPDX-License-Identifier: GPL-2.0-or-later
// What the simulated chip saw and did, written as JSON on exit and on SIGUSR1, with raw dumps of
// every flash area beside the report so tests can compare them with the image byte for byte.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lpcsim {

class ChipMemory;

struct NewBootResult {
    bool finished = false;   // FAST_END seen
    bool headerOk = false;
    bool crcOk = false;
    uint32_t length = 0;     // programLength from the stamped header
    uint32_t bank = 0;       // bank the image went to
    std::string bankName;
    uint32_t uid[3] = {0, 0, 0};  // uid0, uid1, uid2 found in the header
    uint32_t crcStored = 0;
    uint32_t crcComputed = 0;
    std::string problem;     // why the header or CRC check failed
};

class Report {
public:
    void command(const std::string &line);
    void event(const std::string &text);
    void error(const std::string &text);

    const std::vector<std::string> &commands() const { return commands_; }
    const std::vector<std::string> &events() const { return events_; }
    const std::vector<std::string> &errors() const { return errors_; }

    int restarts = 0;
    int resets = 0;                // resets into the bootloader from outside (--reset-on-open, ...)
    bool userCodeChecked = false;  // a restart has run the boot ROM's check
    bool userCodeValid = false;
    bool hasNewBoot = false;
    NewBootResult newBoot;
    std::string crpActive = "none";  // the code read protection the chip took at its last reset

private:
    std::vector<std::string> commands_;
    std::vector<std::string> events_;
    std::vector<std::string> errors_;
};

// Writes the report and the dumps ("<report without .json>.<area>.bin"). False with a reason.
bool writeReport(const std::string &path, const std::string &model, const Report &report,
                 ChipMemory &memory, std::string *error);

}  // namespace lpcsim
