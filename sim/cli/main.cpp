// SPDX-License-Identifier: GPL-2.0-or-later
// lpcsim: a simulated NXP LPC chip for the host program's tests. See sim/README.md.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/cli/options.h"
#include "sim/front/sim_loop.h"

// Read by LeakSanitizer in sanitizer builds (unused otherwise): unicorn 2.0.1 keeps a
// translation-block bitmap it never frees once a program writes into a page it executes, so
// every run of a RAM loader would otherwise end in a leak report from inside that library.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libunicorn\n";
}

int main(int argc, char **argv)
{
    using namespace lpcsim;
    SimOptions options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "lpcsim: %s\n(see lpcsim --help)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (!SimLoop::installSignalHandlers(&error)) {
        std::fprintf(stderr, "lpcsim: %s\n", error.c_str());
        return 1;
    }
    Report report;
    Chip chip(options.chipModel, options.chip, options.faults, report);
    std::unique_ptr<PtyFront> pty;
    std::unique_ptr<UdpFront> udp;
    if (!options.ptyLink.empty()) {
        pty = std::make_unique<PtyFront>();
        pty->setReplyLatency(int64_t{options.replyLatencyMs} * 1000);
        if (!pty->open(options.ptyLink, &error) || (options.resetOnOpen && !pty->watchOpens(&error))) {
            std::fprintf(stderr, "lpcsim: %s\n", error.c_str());
            return 1;
        }
    }
    if (!options.udpAddress.empty()) {
        udp = std::make_unique<UdpFront>();
        if (!udp->open(options.udpAddress, &error)) {
            std::fprintf(stderr, "lpcsim: %s\n", error.c_str());
            return 1;
        }
    }
    if (udp)
        std::printf("udp port %u\n", udp->port());
    std::printf("ready\n");
    std::fflush(stdout);

    LoopSettings settings;
    settings.pace = options.pace;
    settings.exitOnRestart = options.exitOnRestart;
    settings.resetOnOpen = options.resetOnOpen;
    settings.resetAfterRunMs = options.resetAfterRunMs;
    settings.wiring = options.wiring;
    settings.reportPath = options.reportPath;
    settings.model = options.model;
    SimLoop loop(chip, report, pty.get(), udp.get(), settings);
    return loop.run();
}
