// SPDX-License-Identifier: GPL-2.0-or-later
// Drives a chip model in process: bytes in at the host's speed, everything the chip says out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "sim/chip/chip.h"
#include "sim/cli/options.h"
#include "sim/isp/uu_codec.h"
#include "sim/model/return_codes.h"

namespace simtest {

struct Harness {
    lpcsim::SimOptions options;
    lpcsim::Report report;
    std::unique_ptr<lpcsim::Chip> chip;
    double hostBaud = 38400;

    // args: the lpcsim command line after the program name, --pty/--udp added when missing.
    explicit Harness(std::vector<std::string> args)
    {
        args.push_back("--udp");
        args.push_back("127.0.0.1:0");
        std::string error;
        if (!lpcsim::parseOptions(args, &options, &error)) {
            std::fprintf(stderr, "bad harness options: %s\n", error.c_str());
            std::abort();
        }
        chip = std::make_unique<lpcsim::Chip>(options.chipModel, options.chip, options.faults, report);
    }

    // Sends bytes and returns what the chip answered (all datagrams joined).
    std::string send(const std::string &bytes)
    {
        for (char c : bytes)
            chip->receive(static_cast<uint8_t>(c), hostBaud);
        for (int i = 0; i < 100000 && chip->run(); ++i) {
        }
        std::string out;
        for (auto &d : chip->uart().take())
            out += d.bytes;
        return out;
    }
    std::vector<lpcsim::Datagram> sendForDatagrams(const std::string &bytes)
    {
        for (char c : bytes)
            chip->receive(static_cast<uint8_t>(c), hostBaud);
        return chip->uart().take();
    }

    // "?" , "Synchronized", "12000": leaves the ROM ready for commands.
    bool synchronise()
    {
        return send("?") == "Synchronized\r\n" && send("Synchronized\r\n") == "Synchronized\r\nOK\r\n"
               && send("12000\r\n") == "12000\r\nOK\r\n";
    }
    // A command line (CR LF added); returns the answer after the echo, or the whole answer
    // when it does not start with the echo.
    std::string command(const std::string &line)
    {
        const std::string answer = send(line + "\r\n");
        const std::string echo = line + "\r\n";
        return answer.compare(0, echo.size(), echo) == 0 ? answer.substr(echo.size()) : answer;
    }
};

// Sends the data phase of a W command (UU lines, a checksum after every 20 lines and after
// the last) and returns the chip's answer to each checksum line. A block answered RESEND is
// sent again, at most `retries` times.
inline std::vector<std::string> writeData(Harness &h, const std::vector<uint8_t> &data, int retries = 0)
{
    std::vector<std::string> answers;
    size_t offset = 0;
    while (offset < data.size()) {
        const size_t blockEnd = std::min(data.size(), offset + 20 * 45);
        for (int attempt = 0; attempt <= retries; ++attempt) {
            uint32_t sum = 0;
            for (size_t i = offset; i < blockEnd; i += 45) {
                const int n = static_cast<int>(std::min<size_t>(45, blockEnd - i));
                for (int k = 0; k < n; ++k)
                    sum += data[i + k];
                h.send(lpcsim::uuEncodeLine(data.data() + i, n) + "\r\n");
            }
            answers.push_back(h.command(std::to_string(sum)));
            if (answers.back() == "OK\r\n")
                break;
        }
        if (answers.back() != "OK\r\n")
            return answers;
        offset = blockEnd;
    }
    return answers;
}

}  // namespace simtest
