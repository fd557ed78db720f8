// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/front/board_wiring.h"

#include <cstdio>
#include <cstdlib>

namespace lpcsim {

bool BoardWiring::play(const std::string &event)
{
    if (event.rfind("wait ", 0) == 0) {
        if (resetAsserted_)
            heldMs_ += std::atoll(event.c_str() + 5);
        return false;
    }
    if (event.size() != 5 || event[3] != ' ' || (event[4] != '0' && event[4] != '1'))
        return false;
    const std::string line = event.substr(0, 3);
    const bool level = event[4] == '1';
    bool entered = false;
    if (line == options_.resetLine) {
        const bool asserted = level != options_.resetInverted;
        if (asserted && !resetAsserted_)
            heldMs_ = 0;
        entered = resetAsserted_ && !asserted && ispAsserted_ && heldMs_ >= options_.minPulseMs;
        resetAsserted_ = asserted;
    }
    if (line == options_.ispLine)
        ispAsserted_ = level != options_.ispInverted;
    return entered;
}

bool BoardWiring::ispEntrySeen()
{
    FILE *file = std::fopen(options_.hostTrace.c_str(), "rb");
    if (!file)
        return false;
    std::fseek(file, readUpTo_, SEEK_SET);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        partial_.append(buffer, n);
        readUpTo_ += static_cast<long long>(n);
    }
    std::fclose(file);
    bool entered = false;
    size_t end;
    // Trace lines: "<ms> ms | EVENT"; sent and received bytes use '>' and '<' instead.
    while ((end = partial_.find('\n')) != std::string::npos) {
        const std::string line = partial_.substr(0, end);
        partial_.erase(0, end + 1);
        const size_t bar = line.find(" | ");
        if (bar != std::string::npos && play(line.substr(bar + 3)))
            entered = true;
    }
    return entered;
}

}  // namespace lpcsim
