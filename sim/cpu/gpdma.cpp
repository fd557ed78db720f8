// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/cpu/gpdma.h"

namespace lpcsim {

namespace {

// Controller registers (UM10360 Table 544).
enum : uint32_t {
    INT_STAT = 0x000, INT_TC_STAT = 0x004, INT_TC_CLEAR = 0x008, INT_ERR_STAT = 0x00C, INT_ERR_CLR = 0x010,
    RAW_INT_TC_STAT = 0x014, RAW_INT_ERR_STAT = 0x018, ENBLD_CHNS = 0x01C, SOFT_BREQ = 0x020,
    SOFT_LBREQ = 0x02C, CONFIG = 0x030, SYNC = 0x034,
    CHANNEL0 = 0x100, CHANNEL_STRIDE = 0x20,
    C_SRC = 0x00, C_DEST = 0x04, C_LLI = 0x08, C_CONTROL = 0x0C, C_CONFIG = 0x10,
};

// DMACCxControl (Table 555) and DMACCxConfig (Table 556).
constexpr uint32_t kTransferSizeMask = 0xFFF;
constexpr uint32_t kWidthMask = 0x3Fu << 18;  // SWidth and DWidth: 0 is bytes
constexpr uint32_t kSourceIncrement = 1u << 26;
constexpr uint32_t kDestIncrement = 1u << 27;
constexpr uint32_t kTcInterrupt = 1u << 31;
constexpr uint32_t kEnable = 1u << 0;
constexpr uint32_t kErrorMask = 1u << 14;
constexpr uint32_t kTcMask = 1u << 15;
constexpr uint32_t kActive = 1u << 17;
constexpr unsigned kPeripheralToMemory = 2;  // TransferType, DMA controller as flow controller

unsigned sourcePeripheral(uint32_t config) { return (config >> 1) & 0x1F; }
unsigned transferType(uint32_t config) { return (config >> 11) & 7; }

}  // namespace

bool Gpdma::servesUartRx(const Channel &c) const
{
    return (c.config & kEnable) && transferType(c.config) == kPeripheralToMemory &&
           sourcePeripheral(c.config) == wiring.uartRxRequest;
}

// A channel just enabled: the setting must be one this model carries out; anything else would
// run on silicon and is not imitated here, so the report says so and the channel stays off.
bool Gpdma::checkSetting(unsigned n)
{
    Channel &c = channels[n];
    const std::string name = "GPDMA channel " + std::to_string(n);
    std::string problem;
    if (transferType(c.config) != kPeripheralToMemory || sourcePeripheral(c.config) != wiring.uartRxRequest)
        problem = "only peripheral-to-memory transfers from the UART's receive request are modelled";
    else if (c.src != wiring.uartRbr)
        problem = "its source " + hex32(c.src) + " is not the UART's RBR " + hex32(wiring.uartRbr);
    else if (c.control & (kWidthMask | kSourceIncrement))
        problem = "only byte transfers from a fixed source are modelled";
    else if ((c.control & kTransferSizeMask) == 0)
        problem = "transfer size 0";
    if (problem.empty())
        return true;
    core.error(name + ": " + problem);
    c.config &= ~kEnable;
    return false;
}

// The last transfer of the current linked list item: the terminal count, then the next item
// is loaded from memory, or the channel ends (UM10360 31.5.x, "Scatter/gather").
void Gpdma::finishItem(unsigned n, bool flashBusy)
{
    Channel &c = channels[n];
    if (c.control & kTcInterrupt)
        rawTc |= 1u << n;
    const uint32_t next = c.lli & ~3u;
    if (next == 0) {
        c.config &= ~kEnable;
        return;
    }
    uint32_t item[4] = {};
    if (flashBusy && wiring.isFlash(next)) {
        // The flash cannot be read while IAP erases or writes it (UM10360 32.3.2.6): silicon
        // would load garbage into the channel.
        core.error("GPDMA channel " + std::to_string(n) + " read its next linked list item at " + hex32(next) +
                   " from the flash while IAP was writing it");
        c.config &= ~kEnable;
        rawErr |= 1u << n;
        return;
    }
    if (!(wiring.reachable(next) || wiring.isFlash(next)) || !wiring.read(next, item, sizeof item)) {
        core.error("GPDMA channel " + std::to_string(n) + ": linked list item at " + hex32(next) +
                   " is outside the memory the controller reaches");
        c.config &= ~kEnable;
        rawErr |= 1u << n;
        return;
    }
    c.src = item[0];
    c.dest = item[1];
    c.lli = item[2];
    c.control = item[3];
    checkSetting(n);
}

void Gpdma::serviceRequests(bool flashBusy)
{
    if (!(controllerConfig & kEnable) || (wiring.powered && !wiring.powered()))
        return;
    for (;;) {
        // The lowest-numbered channel has the highest priority (UM10360 31.4.1.x).
        unsigned n = 0;
        while (n < kChannels && !servesUartRx(channels[n]))
            ++n;
        if (n == kChannels)
            return;
        Channel &c = channels[n];
        if (!wiring.reachable(c.dest)) {
            core.error("GPDMA channel " + std::to_string(n) + " writes to " + hex32(c.dest) +
                       ", outside the memory the controller reaches (AHB SRAM)");
            c.config &= ~kEnable;
            rawErr |= 1u << n;
            continue;
        }
        uint8_t byte = 0;
        if (!wiring.takeUartByte(&byte))
            return;
        wiring.write(c.dest, &byte, 1);
        if (c.control & kDestIncrement)
            ++c.dest;
        const uint32_t left = (c.control & kTransferSizeMask) - 1;
        c.control = (c.control & ~kTransferSizeMask) | left;
        if (left == 0)
            finishItem(n, flashBusy);
    }
}

bool Gpdma::read(uint32_t offset, uint32_t *value)
{
    serviceRequests(false);
    uint32_t enabled = 0, tcMasked = 0, errMasked = 0;
    for (unsigned n = 0; n < kChannels; ++n) {
        if (channels[n].config & kEnable)
            enabled |= 1u << n;
        if (channels[n].config & kTcMask)
            tcMasked |= rawTc & (1u << n);
        if (channels[n].config & kErrorMask)
            errMasked |= rawErr & (1u << n);
    }
    if (offset >= CHANNEL0 && offset < CHANNEL0 + kChannels * CHANNEL_STRIDE) {
        const unsigned n = (offset - CHANNEL0) / CHANNEL_STRIDE;
        const Channel &c = channels[n];
        switch ((offset - CHANNEL0) % CHANNEL_STRIDE) {
        case C_SRC: *value = c.src; return true;
        case C_DEST:
            // A program waiting for bytes polls this; unchanged, it is an idle poll.
            *value = c.dest;
            if (c.dest == lastDestRead)
                core.idlePoll();
            else
                core.progress();
            lastDestRead = c.dest;
            return true;
        case C_LLI: *value = c.lli; return true;
        case C_CONTROL: *value = c.control; return true;
        case C_CONFIG: *value = c.config | (servesUartRx(c) ? kActive : 0u); return true;
        default: return false;
        }
    }
    switch (offset) {
    case INT_STAT: *value = tcMasked | errMasked; return true;
    case INT_TC_STAT: *value = tcMasked; return true;
    case INT_ERR_STAT: *value = errMasked; return true;
    case RAW_INT_TC_STAT: *value = rawTc; return true;
    case RAW_INT_ERR_STAT: *value = rawErr; return true;
    case ENBLD_CHNS: *value = enabled; return true;
    case CONFIG: *value = controllerConfig; return true;
    default: return false;
    }
}

bool Gpdma::write(uint32_t offset, uint32_t value)
{
    core.progress();
    if (offset >= CHANNEL0 && offset < CHANNEL0 + kChannels * CHANNEL_STRIDE) {
        const unsigned n = (offset - CHANNEL0) / CHANNEL_STRIDE;
        Channel &c = channels[n];
        switch ((offset - CHANNEL0) % CHANNEL_STRIDE) {
        case C_SRC: c.src = value; break;
        case C_DEST: c.dest = value; break;
        case C_LLI: c.lli = value & ~3u; break;
        case C_CONTROL: c.control = value; break;
        case C_CONFIG: {
            const bool starting = (value & kEnable) && !(c.config & kEnable);
            c.config = value & ~kActive;
            if (starting && !(controllerConfig & kEnable))
                core.error("GPDMA channel " + std::to_string(n) + " enabled while the controller is off (DMACConfig)");
            if (starting && !checkSetting(n))
                return true;
            break;
        }
        default: return false;
        }
        serviceRequests(false);
        return true;
    }
    switch (offset) {
    case INT_TC_CLEAR: rawTc &= ~value; return true;
    case INT_ERR_CLR: rawErr &= ~value; return true;
    case CONFIG:
        controllerConfig = value & 3;
        if (value & 2)
            core.error("GPDMA set to big-endian (DMACConfig M): not modelled");
        serviceRequests(false);
        return true;
    case SYNC: return true;
    default:
        if (offset >= SOFT_BREQ && offset <= SOFT_LBREQ && value != 0) {
            core.error("GPDMA software requests are not modelled");
            return true;
        }
        return false;
    }
}

}  // namespace lpcsim
