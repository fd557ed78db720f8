// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cli/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace lpcsim {

namespace {

bool parseHex(std::string text, uint32_t *value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty() || text.size() > 8)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    *value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

bool parseCount(const std::string &text, int limit, int *value)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    *value = std::atoi(text.c_str());
    return *value <= limit;
}

bool parseVersion(const std::string &text, uint8_t *major, uint8_t *minor)
{
    const auto dot = text.find('.');
    int a = 0, b = 0;
    if (dot == std::string::npos || !parseCount(text.substr(0, dot), 255, &a)
        || !parseCount(text.substr(dot + 1), 255, &b))
        return false;
    *major = static_cast<uint8_t>(a);
    *minor = static_cast<uint8_t>(b);
    return true;
}

// One entry per chip model, as the model table describes it, wrapped under its name.
std::string modelList()
{
    constexpr size_t kWidth = 94;
    const std::string indent(12, ' ');
    std::string text;
    for (const ChipModel &m : chipModels()) {
        std::string line = "  " + m.name + std::string(m.name.size() < 10 ? 10 - m.name.size() : 1, ' ');
        size_t at = 0;
        const std::string description = modelDescription(m);
        while (at < description.size()) {
            size_t end = description.find(' ', at);
            if (end != std::string::npos && end - at <= 2)  // "ID 0x..." and "at 0x..." stay together
                end = description.find(' ', end + 1);
            if (end == std::string::npos)
                end = description.size();
            const std::string word = description.substr(at, end - at);
            if (line.size() > indent.size() && line.size() + word.size() > kWidth) {
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                text += line + "\n";
                line = indent;
            }
            line += word + " ";
            at = end + 1;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    }
    return text;
}

}  // namespace

bool parseOptions(const std::vector<std::string> &args, SimOptions *o, std::string *error)
{
    // Values that apply after the model is known, whatever the order on the command line.
    std::string partId, testMark, bootVersion, flashContents, sstId, deviceType, uid, flashConfig, crp;
    std::vector<std::string> faults;
    NewBootOptions nb;
    bool haveDeviceName = false;
    int startupZeros = 0, eraseType = -1;
    bool echoProbe = false, kWithoutCode = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&](std::string *out) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--chip") {
            if (!value(&o->model))
                return false;
        } else if (a == "--pty") {
            if (!value(&o->ptyLink))
                return false;
        } else if (a == "--udp") {
            if (!value(&o->udpAddress))
                return false;
        } else if (a == "--report") {
            if (!value(&o->reportPath))
                return false;
        } else if (a == "--pace") {
            o->pace = true;
        } else if (a == "--exit-on-restart") {
            o->exitOnRestart = true;
        } else if (a == "--reset-on-open") {
            o->resetOnOpen = true;
        } else if (a == "--reset-after-run") {
            if (!value(&v) || !parseCount(v, 86400000, &o->resetAfterRunMs) || o->resetAfterRunMs == 0) {
                *error = "--reset-after-run expects milliseconds 1..86400000";
                return false;
            }
        } else if (a == "--reset-line" || a == "--isp-line") {
            if (!value(&v) || (v != "DTR" && v != "RTS")) {
                *error = a + " expects DTR or RTS";
                return false;
            }
            (a == "--reset-line" ? o->wiring.resetLine : o->wiring.ispLine) = v;
            o->wiring.given = true;
        } else if (a == "--reset-invert" || a == "--isp-invert") {
            (a == "--reset-invert" ? o->wiring.resetInverted : o->wiring.ispInverted) = true;
            o->wiring.given = true;
        } else if (a == "--reset-min-ms") {
            if (!value(&v) || !parseCount(v, 60000, &o->wiring.minPulseMs)) {
                *error = "--reset-min-ms expects milliseconds 0..60000";
                return false;
            }
            o->wiring.given = true;
        } else if (a == "--host-trace") {
            if (!value(&o->wiring.hostTrace))
                return false;
        } else if (a == "--reply-latency") {
            if (!value(&v) || !parseCount(v, 1000, &o->replyLatencyMs) || o->replyLatencyMs == 0) {
                *error = "--reply-latency expects milliseconds 1..1000";
                return false;
            }
        } else if (a == "--crp-allows-compare") {
            o->chip.rom.compareUnderCrp = true;
        } else if (a == "--fcco-max") {
            int mhz = 0;
            if (!value(&v) || !parseCount(v, 550, &mhz) || mhz < 275) {
                *error = "--fcco-max expects MHz, 275..550";
                return false;
            }
            o->chip.pllFccoLimitMhz = static_cast<uint32_t>(mhz);
        } else if (a == "--no-fdr") {
            o->chip.uartWithoutFdr = true;
        } else if (a == "--echo-probe") {
            echoProbe = true;
        } else if (a == "--echo-data-phase") {
            o->chip.rom.echoReadAnswers = true;
        } else if (a == "--require-fast") {
            nb.requireFast = true;
        } else if (a == "--k-without-code") {
            kWithoutCode = true;
        } else if (a == "--part-id") {
            if (!value(&partId))
                return false;
        } else if (a == "--flash-config") {
            if (!value(&flashConfig))
                return false;
        } else if (a == "--test-mark") {
            if (!value(&testMark))
                return false;
        } else if (a == "--boot-version") {
            if (!value(&bootVersion))
                return false;
        } else if (a == "--flash") {
            if (!value(&flashContents))
                return false;
        } else if (a == "--crp") {
            if (!value(&crp))
                return false;
        } else if (a == "--sst-id") {
            if (!value(&sstId))
                return false;
        } else if (a == "--device-type") {
            if (!value(&deviceType))
                return false;
        } else if (a == "--device-name") {
            if (!value(&nb.deviceName))
                return false;
            haveDeviceName = true;
        } else if (a == "--uid") {
            if (!value(&uid))
                return false;
        } else if (a == "--startup-zeros") {
            if (!value(&v) || !parseCount(v, 1000, &startupZeros)) {
                *error = "--startup-zeros expects a count 0..1000";
                return false;
            }
        } else if (a == "--erase-type") {
            if (!value(&v) || (v != "0" && v != "1")) {
                *error = "--erase-type expects 0 (bank number) or 1 (pages)";
                return false;
            }
            eraseType = v[0] - '0';
        } else if (a == "--crystal-khz") {
            int khz = 0;
            if (!value(&v) || !parseCount(v, 50000, &khz) || khz < 1000) {
                *error = "--crystal-khz expects the board's crystal in kHz, 1000..50000";
                return false;
            }
            o->chip.crystalHz = static_cast<uint32_t>(khz) * 1000;
        } else if (a == "--isp-uart") {
            if (!value(&v) || (v != "0" && v != "3")) {
                *error = "--isp-uart expects 0 (USART0 on P2_0/P2_1) or 3 (USART3 on P2_3/P2_4)";
                return false;
            }
            o->chip.ispUart = static_cast<unsigned>(v[0] - '0');
        } else if (a == "--go-from-reset") {
            o->chip.resetStateAtGo = true;
        } else if (a == "--fault") {
            if (!value(&v))
                return false;
            faults.push_back(v);
        } else {
            *error = "unknown option " + a;
            return false;
        }
    }
    if (o->help)
        return true;
    if (o->model.empty() || !findChipModel(o->model, &o->chipModel)) {
        *error = "--chip expects one of:";
        for (const auto &m : chipModelNames())
            *error += " " + m;
        return false;
    }
    if (o->ptyLink.empty() && o->udpAddress.empty()) {
        *error = "give --pty LINKPATH and/or --udp IPV4:PORT";
        return false;
    }
    if (o->wiring.given && (o->wiring.hostTrace.empty() || o->wiring.resetLine == o->wiring.ispLine)) {
        *error = "a wiring (--reset-line, --isp-line, --reset-invert, --isp-invert, --reset-min-ms) needs "
                 "--host-trace and two different lines";
        return false;
    }
    if (o->resetOnOpen && o->ptyLink.empty()) {
        *error = "--reset-on-open needs --pty (the host opens the serial port)";
        return false;
    }
    for (const auto &f : faults)
        if (!o->faults.add(f, error))
            return false;

    ChipOptions &c = o->chip;
    c.rom.partId = o->chipModel.partId;
    c.rom.bootMajor = o->chipModel.bootMajor;
    c.rom.bootMinor = o->chipModel.bootMinor;
    c.rom.echoProbe = echoProbe;
    c.rom.startupZeros = startupZeros;
    if (!partId.empty() && !parseHex(partId, &c.rom.partId)) {
        *error = "--part-id expects a hexadecimal part ID";
        return false;
    }
    if (!flashConfig.empty()) {
        uint32_t config = 0;
        if (!parseHex(flashConfig, &config) || !setFlashConfig(&o->chipModel, config)) {
            *error = "--flash-config expects 00, 22, 44 or 80 (lpc4357, lpc1857)";
            return false;
        }
    }
    if (!testMark.empty()) {
        uint32_t mark = 0;
        if (testMark.size() != 8 || !parseHex(testMark, &mark)) {
            *error = "--test-mark expects 8 hexadecimal digits (the bytes at 0x7FFFFFEC.. in order)";
            return false;
        }
        for (int k = 0; k < 4; ++k)
            c.testMark[k] = static_cast<uint8_t>(mark >> (24 - 8 * k));
    }
    if (!bootVersion.empty()) {
        if (!parseVersion(bootVersion, &c.rom.bootMajor, &c.rom.bootMinor)) {
            *error = "--boot-version expects MAJOR.MINOR";
            return false;
        }
        nb.bootMajor = c.rom.bootMajor;
        nb.bootMinor = c.rom.bootMinor;
    }
    if (flashContents == "blank")
        c.initialFlash = ChipMemory::Contents::Blank;
    else if (flashContents.empty() || flashContents == "old")
        c.initialFlash = ChipMemory::Contents::OldFirmware;
    else {
        *error = "--flash expects blank or old";
        return false;
    }
    if (!crp.empty()) {
        const std::pair<const char *, CrpLevel> levels[] = {
            {"crp1", CrpLevel::Crp1}, {"crp2", CrpLevel::Crp2}, {"crp3", CrpLevel::Crp3}, {"no-isp", CrpLevel::NoIsp}};
        c.protectedProgram = CrpLevel::None;
        for (const auto &level : levels)
            if (crp == level.first)
                c.protectedProgram = level.second;
        if (c.protectedProgram == CrpLevel::None) {
            *error = "--crp expects crp1, crp2, crp3 or no-isp";
            return false;
        }
        if (o->chipModel.crpOffset == 0) {
            *error = "--crp: " + o->model + " has no code read protection";
            return false;
        }
    }
    // Both describe the LPC2xxx parts' UART0 and boot ROM only.
    const bool arm7 = !o->chipModel.newBoot && o->chipModel.cpu == CpuKind::Arm7tdmi;
    if ((c.uartWithoutFdr || c.rom.compareUnderCrp) && !arm7) {
        *error = std::string(c.uartWithoutFdr ? "--no-fdr" : "--crp-allows-compare") + ": " + o->model
                 + " is no LPC2xxx model";
        return false;
    }
    if (c.pllFccoLimitMhz && !arm7) {
        *error = "--fcco-max: " + o->model + " is no LPC2xxx model";
        return false;
    }
    if (!sstId.empty()) {
        uint32_t id = 0;
        if (!parseHex(sstId, &id) || sstSizeForDevice(static_cast<uint8_t>(id)) == 0 || id > 0xFF) {
            *error = "--sst-id expects D4, D5, D6 or D7";
            return false;
        }
        o->chipModel.sstDeviceId = static_cast<uint8_t>(id);
    }
    if (!deviceType.empty() && !parseHex(deviceType, &nb.deviceType)) {
        *error = "--device-type expects a hexadecimal device type";
        return false;
    }
    if (!uid.empty()) {
        if (uid.size() != 24 || !parseHex(uid.substr(0, 8), &nb.uid[2]) || !parseHex(uid.substr(8, 8), &nb.uid[1])
            || !parseHex(uid.substr(16, 8), &nb.uid[0])) {
            *error = "--uid expects 24 hexadecimal digits (uid2 uid1 uid0)";
            return false;
        }
    }
    (void)haveDeviceName;
    if (eraseType >= 0)
        nb.eraseType = eraseType;
    nb.kWithCode = !kWithoutCode;
    nb.echoProbe = echoProbe;
    nb.startupZeros = startupZeros;
    for (int k = 0; k < 4; ++k)
        nb.testMark[k] = c.testMark[k];
    c.newBoot = nb;
    return true;
}

std::string modelDescription(const ChipModel &model)
{
    std::string text = model.summary;
    if (!model.newBoot) {
        char id[64];
        std::snprintf(id, sizeof id, ", ID 0x%08X", model.partId);
        text += id;
        if (model.sendsFlashConfig) {
            std::snprintf(id, sizeof id, " + flash configuration word %X", model.flashConfig);
            text += id;
        }
        text += ", boot " + std::to_string(model.bootMajor) + "." + std::to_string(model.bootMinor);
    }
    if (model.bankArgument)
        text += "; P/E/I take a bank number";
    return text;
}

std::string helpText()
{
    std::string text =
        "usage: lpcsim --chip MODEL [--pty LINKPATH] [--udp IPV4:PORT] [--report FILE.json]\n"
        "              [--pace] [--exit-on-restart] [options] [--fault F]...\n"
        "\n"
        "A simulated NXP LPC chip in its bootloader, reached over a pseudo-terminal and/or UDP.\n"
        "Prints 'ready' once every front listens; runs until SIGTERM/SIGINT; SIGUSR1 writes the\n"
        "report now. The report (and raw flash dumps beside it) is written on exit.\n"
        "\n"
        "models (--chip):\n";
    text += modelList();
    text +=
        "\n"
        "fronts:\n"
        "  --pty LINKPATH        pseudo-terminal; LINKPATH becomes a symlink to its slave\n"
        "  --udp IPV4:PORT       network programmer front (port 0: any free port)\n"
        "  --pace                bytes travel at the line's real speed, and flash erase/program\n"
        "                        take their data-sheet time (default: at once; the report's\n"
        "                        flashTime counts that time either way)\n"
        "  --reply-latency MS    pty: the chip's bytes reach the host as through a USB serial\n"
        "                        adapter with a latency timer of MS ms: a burst is held until\n"
        "                        MS ms after its first byte, or until 62 bytes fill a packet\n"
        "  --exit-on-restart     end once the chip restarts (RAM program left, new boot's end)\n"
        "  --reset-line DTR|RTS  the host's line that drives the chip's RESET (default DTR); with any\n"
        "                        wiring option the chip starts in its application and enters ISP\n"
        "                        only when --host-trace shows a reset released with ISP held\n"
        "  --isp-line DTR|RTS    the host's line that drives the ISP-entry pin (default RTS)\n"
        "  --reset-invert        RESET is asserted while its line is clear (--isp-invert: ISP)\n"
        "  --isp-invert\n"
        "  --reset-min-ms MS     RESET must be held at least MS (the trace's waits) to count\n"
        "  --host-trace FILE     the host's line trace (corvane-cli --trace), read as it grows\n"
        "  --reset-on-open       each open of the pty resets the chip into its bootloader, as a\n"
        "                        board whose DTR/RTS circuit resets it (RAM keeps its contents)\n"
        "  --reset-after-run MS  back to the bootloader MS ms after \"G\" started a program (unless\n"
        "                        the chip is in its bootloader already); any front, meant for UDP\n"
        "  --report FILE.json    report path; dumps go to FILE.<area>.bin\n"
        "\n"
        "chip options:\n"
        "  --part-id HEX         part ID that J (and IAP 54) answer\n"
        "  --flash-config HEX    lpc4357/lpc1857: flash configuration J (and IAP 54) answer, with its\n"
        "                        banks: 00 2 x 512 KiB, 22 2 x 384, 44 2 x 256, 80 bank A 512 only\n"
        "  --boot-version M.N    boot code version (K answers N, then M)\n"
        "  --test-mark HEX8      the 4 bytes at 0x7FFFFFEC in address order; 00000000 = untested\n"
        "                        (default 5A5A5A5A); the new boot answers FAST_MARK with them too\n"
        "  --echo-probe          the \"?\" is echoed before the answer (ROM and new boot)\n"
        "  --startup-zeros N     N zero bytes precede the first answer to \"?\"\n"
        "  --echo-data-phase     while echo is on, the host's OK/RESEND in R's data phase are\n"
        "                        echoed too (default: not echoed)\n"
        "  --flash blank|old     initial flash: erased, or old firmware (default old)\n"
        "  --sst-id HEX          lpc2220's external flash: D4, D5, D6 or D7 (64..512 KiB)\n"
        "  --crp crp1|crp2|crp3|no-isp\n"
        "                        a chip that comes back protected: its flash holds a valid program\n"
        "                        whose code read protection word selects that level\n"
        "  --crp-allows-compare  an older LPC21xx/22xx ROM with one protection level: M (Compare)\n"
        "                        is answered on a protected chip, every other command as --crp says\n"
        "  --fcco-max MHZ        lpc2378: the PLL locks only up to this Fcco (an early\n"
        "                        revision's errata limit, 290), instead of the manual's 550 MHz\n"
        "  --no-fdr              ARM7 models: UART0 has no fractional divider, writes to U0FDR are\n"
        "                        ignored (LPC2131/32/34/36/38 without /01, same part IDs)\n"
        "  --crystal-khz KHZ     the board's crystal (default 12000); the number the host sends\n"
        "                        after \"Synchronized\" does not change it\n"
        "  --isp-uart 0|3        lpc4357/lpc1857: the USART the boot pins chose for ISP, USART0 on\n"
        "                        P2_0/P2_1 (default) or USART3 on P2_3/P2_4; a RAM program that\n"
        "                        answers on the other one is not heard\n"
        "  --go-from-reset       \"G\" starts with every register at its reset value instead of the\n"
        "                        state the boot ROM leaves (see sim/README.md)\n"
        "\n"
        "new boot options (--chip newboot):\n"
        "  --device-type HEX     device type in the WhoAreYou answer (default 4000A000)\n"
        "  --device-name TEXT    name, first 21 characters shown (default Brenquil-Demo)\n"
        "  --uid 24HEX           UID answer: uid2 uid1 uid0 (default 0123456789ABCDEFF8000001)\n"
        "  --erase-type 0|1      E argument: 0 = bank number, 1 = image size in 2 KiB pages (default)\n"
        "  --require-fast        the fast download starts only after \"FAST\" (else right after E)\n"
        "  --k-without-code      K answers without the return-code line \"0\"\n"
        "\n"
        "faults (--fault F, repeatable; command numbers count the command lines of the report's\n"
        "\"commands\" list from 1, handshake lines included, fast-download entries excluded;\n"
        "fast blocks count from 1 in the order their headers arrive, retries of a refused\n"
        "header included in the same block):\n";
    text += faultHelp();
    text +=
        "\n"
        "assumptions where NXP's documents are silent: K sends the minor number first on every\n"
        "family; ISP echoes each character as it arrives; the ARM7 ROM shows its boot vectors at\n"
        "0x00-0x3F to R, M and I (so I on sector 0 reports not blank); C/IAP 51 sizes are\n"
        "256/512/1024/4096 (LPC43xx: 512/1024/4096, 512-byte boundary); the test mark lives in the\n"
        "boot ROM at 0x7FFFFFEC; the lpc2220 boots from its external flash when its vector\n"
        "checksum is valid; W over the RAM the ISP firmware uses (variables; on ARM7/LPC17xx the\n"
        "stack and the top 32 bytes of RAM) is answered 0 and reported; models whose ROM uses\n"
        "binary data (LPC8xx) take W's bytes unechoed, send R's bytes with no checksum, and know X\n"
        "(page erase). Flash erase/program times are listed in sim/README.md (Flash timing).\n"
        "\"G\" starts from the state the boot ROM leaves: LPC17xx on the IRC\n"
        "through PLL0 at 14.75 MHz with UART0 set up, LPC11xx/13xx/8xx on the 12 MHz IRC with the\n"
        "ISP UART set up, LPC18xx/43xx on the IRC with the ISP USART set up, LPC2xxx at reset\n"
        "values; the host's speed is the UART's. A forbidden CCLKCFG, a core clock above the\n"
        "part's maximum, flash read with too few wait states, and LPC18xx/43xx IAP flash commands\n"
        "before IAP 49 stop the program as faults. The rest of what the emulated core assumes\n"
        "(timing, PLL, IAP, SST39VF) is listed in sim/README.md under \"Emulated core\".\n";
    return text;
}

}  // namespace lpcsim
