// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC17xx general purpose DMA controller (UM10360 chapter 31, an ARM PL080), as far as a
// RAM loader uses it: a channel that moves the bytes UART0 receives into RAM as they arrive,
// following its linked list, so the bytes keep coming while IAP erases or writes the flash and
// the core is held up. Other transfer kinds are reported as not modelled.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "sim/cpu/peripheral.h"

namespace lpcsim {

struct GpdmaWiring {
    // The DMA request line of the UART wired to the host's receive side (UM10360 Table 543:
    // 9, UART0 Rx, with DMAREQSEL bit 1 at its reset value), its RBR address, and the
    // UART's side of the request: a received byte when its FIFOs are in DMA mode (FCR bit 3).
    unsigned uartRxRequest = 9;
    uint32_t uartRbr = 0;
    std::function<bool(uint8_t *byte)> takeUartByte;
    // Memory the controller reaches as bus master (UM10360 Table 3 / 31.4: the AHB SRAM
    // banks, not the core's local SRAM): reads and writes there, false elsewhere.
    std::function<bool(uint32_t address)> reachable;
    std::function<bool(uint32_t address)> isFlash;  // on-chip flash (reachable for reads)
    std::function<bool(uint32_t address, void *out, uint32_t size)> read;
    std::function<bool(uint32_t address, const void *data, uint32_t size)> write;
    std::function<bool()> powered;  // PCONP.PCGPDMA (UM10360 Table 46)
};

class Gpdma : public Peripheral {
public:
    static constexpr uint32_t kBase = 0x50004000;
    static constexpr uint32_t kSize = 0x1000;

    Gpdma(CoreServices &core, GpdmaWiring wiring) : core(core), wiring(std::move(wiring)) {}

    bool read(uint32_t offset, uint32_t *value) override;
    bool write(uint32_t offset, uint32_t value) override;

    // Serves the UART's receive requests: every byte waiting goes to its channel's memory.
    // flashBusy: IAP is erasing or writing the flash now, which nothing may read (UM10360
    // 32.3.2.6).
    void serviceRequests(bool flashBusy);

private:
    struct Channel {
        uint32_t src = 0, dest = 0, lli = 0, control = 0, config = 0;
    };
    static constexpr unsigned kChannels = 8;
    bool servesUartRx(const Channel &c) const;
    bool checkSetting(unsigned n);
    void finishItem(unsigned n, bool flashBusy);

    CoreServices &core;
    GpdmaWiring wiring;
    std::array<Channel, kChannels> channels{};
    uint32_t controllerConfig = 0;
    uint32_t rawTc = 0, rawErr = 0;
    uint32_t lastDestRead = 0;
};

}  // namespace lpcsim
