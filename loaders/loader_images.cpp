// SPDX-License-Identifier: GPL-2.0-or-later
#include "loaders/loader_images.h"

#include "loaders/arm/arm_loader_image.h"
#include "loaders/cortexm/lpc11_loader_image.h"
#include "loaders/cortexm/lpc17_loader_image.h"
#include "loaders/lpc43xx/lpc43_loader_image.h"

extern "C" {
#include "loaders/arm/lpc2xxx_clock_plan.h"
#include "loaders/arm/lpc2xxx_parts.h"
#include "loaders/common/loader_params.h"
#include "loaders/cortexm/cortexm_parts.h"
#include "loaders/cortexm/lpc17xx_clock_plan.h"
}

namespace {

bool armServesPart(uint32_t partId) { return lpc2xxx_find_part(partId) != nullptr; }
bool lpc17ServesPart(uint32_t partId) { return lpc17xx_find_part(partId) != nullptr; }
bool lpc11ServesPart(uint32_t partId) { return lpc11xx_find_part(partId) != nullptr; }
// Any LPC43xx/18xx part with flash: the family traits send no other part here.
bool anyPart(uint32_t) { return true; }

bool armServesCrystal(uint32_t partId, uint32_t crystalKhz)
{
    const lpc2xxx_part *part = lpc2xxx_find_part(partId);
    struct lpc2xxx_clock_plan plan;
    return part && lpc2xxx_clock_plan(part->kind, crystalKhz, &plan) != 0;
}

bool lpc17ServesCrystal(uint32_t partId, uint32_t crystalKhz)
{
    struct lpc17xx_clock_plan plan;
    return lpc17xx_find_part(partId) && lpc17xx_clock_plan(crystalKhz, &plan) != 0;
}

// Runs on the 12 MHz IRC, whatever crystal the board carries.
bool lpc11ServesCrystal(uint32_t partId, uint32_t) { return lpc11xx_find_part(partId) != nullptr; }
bool anyCrystal(uint32_t, uint32_t) { return true; }

void putWord(std::vector<unsigned char> &bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

uint32_t wordAt(const std::vector<unsigned char> &bytes, int offset)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(bytes[offset + i]) << (8 * i);
    return value;
}

}  // namespace

const LoaderImage armLoader = {
    RAM_LOADER_ARM7,
    arm_loader_image,        ARM_LOADER_IMAGE_SIZE, ARM_LOADER_WRITE_ADDRESS,
    ARM_LOADER_GO_ADDRESS,   ARM_LOADER_THUMB != 0, ARM_LOADER_PARAMS_OFFSET,
    arm_loader_provenance,   armServesPart,         armServesCrystal,
    ARM_LOADER_RAM_END,       ARM_LOADER_STACK_TOP,     ARM_LOADER_STACK_BYTES,
    true,
};

const LoaderImage lpc43Loader = {
    RAM_LOADER_LPC43XX,
    lpc43_loader_image,      LPC43_LOADER_IMAGE_SIZE, LPC43_LOADER_WRITE_ADDRESS,
    LPC43_LOADER_GO_ADDRESS, LPC43_LOADER_THUMB != 0, LPC43_LOADER_PARAMS_OFFSET,
    lpc43_loader_provenance, anyPart,               anyCrystal,
    LPC43_LOADER_RAM_END,       LPC43_LOADER_STACK_TOP,     LPC43_LOADER_STACK_BYTES,
    true,
};

const LoaderImage lpc17Loader = {
    RAM_LOADER_LPC17XX,
    lpc17_loader_image,      LPC17_LOADER_IMAGE_SIZE, LPC17_LOADER_WRITE_ADDRESS,
    LPC17_LOADER_GO_ADDRESS, LPC17_LOADER_THUMB != 0, LPC17_LOADER_PARAMS_OFFSET,
    lpc17_loader_provenance, lpc17ServesPart,       lpc17ServesCrystal,
    LPC17_LOADER_RAM_END,       LPC17_LOADER_STACK_TOP,     LPC17_LOADER_STACK_BYTES,
    true,
};

const LoaderImage lpc11Loader = {
    RAM_LOADER_LPC11XX,
    lpc11_loader_image,      LPC11_LOADER_IMAGE_SIZE, LPC11_LOADER_WRITE_ADDRESS,
    LPC11_LOADER_GO_ADDRESS, LPC11_LOADER_THUMB != 0, LPC11_LOADER_PARAMS_OFFSET,
    lpc11_loader_provenance, lpc11ServesPart,       lpc11ServesCrystal,
    LPC11_LOADER_RAM_END,       LPC11_LOADER_STACK_TOP,     LPC11_LOADER_STACK_BYTES,
    false,
};

const LoaderImage *carriedLoader(RamLoaderId id)
{
    for (const LoaderImage *loader : {&armLoader, &lpc43Loader, &lpc17Loader, &lpc11Loader}) {
        if (loader->id == id)
            return loader;
    }
    return nullptr;
}

int loaderSize(const LoaderImage &loader) { return loader.size; }

std::vector<unsigned char> loaderBytesFor(const LoaderImage &loader, uint32_t crystalKhz)
{
    std::vector<unsigned char> bytes(loader.bytes, loader.bytes + loader.size);
    const int offset = loader.paramsOffset;
    // The generator takes the offset from the linked image, so a mismatch is a build fault;
    // the caller refuses to send an image it could not patch.
    if (offset < 0 || offset + int(sizeof(struct loader_params)) > loader.size
        || wordAt(bytes, offset) != LOADER_PARAMS_MAGIC)
        return {};
    putWord(bytes, offset + 4, crystalKhz);
    return bytes;
}
