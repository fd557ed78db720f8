// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/family/lpc2xxx/lpc2xxx_emc.h"

namespace lpcsim {

Lpc2xxxEmc::Lpc2xxxEmc(CoreServices &core, MemoryRegion flash, uint8_t deviceId)
    : core(core), flash(flash, deviceId)
{
}

bool Lpc2xxxEmc::read(uint32_t offset, uint32_t *value)
{
    *value = bcfg[(offset >> 2) & 3];
    return true;
}

bool Lpc2xxxEmc::write(uint32_t offset, uint32_t value)
{
    bcfg[(offset >> 2) & 3] = value;
    if (offset == 0) {
        notedWidth = false;
        core.note("BCFG0 " + hex32(value));
    }
    return true;
}

bool Lpc2xxxEmc::busWidthMatches()
{
    // The flash drives D7..D0 only; with a 16- or 32-bit bank setting the controller makes
    // wider cycles and the byte lanes do not line up with the chip.
    const uint32_t mw = (bcfg[0] >> 28) & 3;
    if (mw == 0)
        return true;
    if (!notedWidth) {
        notedWidth = true;
        core.note("bank 0 set to " + std::to_string(8u << mw) + "-bit (BCFG0.MW) but the flash is x8: no valid cycles");
    }
    return false;
}

uint32_t Lpc2xxxEmc::bankRead(uint32_t offset, unsigned size)
{
    if (!busWidthMatches())
        return 0;
    const bool wasBusy = flash.busy();
    uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value |= uint32_t(flash.read(offset + i)) << (8 * i);
    if (wasBusy)
        core.progress();  // a status poll while the flash works is progress
    return value;
}

void Lpc2xxxEmc::bankWrite(uint32_t offset, unsigned size, uint32_t value)
{
    core.progress();
    if (!busWidthMatches())
        return;
    for (unsigned i = 0; i < size; ++i) {
        flash.write(offset + i, uint8_t(value >> (8 * i)));
        const std::string event = flash.takeEvent();
        if (!event.empty())
            core.note(event);
    }
}

}  // namespace lpcsim
