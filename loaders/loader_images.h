// SPDX-License-Identifier: GPL-2.0-or-later
// The RAM loaders, carried as constant byte arrays generated from loaders/arm, loaders/lpc43xx
// and loaders/cortexm (see loaders/README.md). Each image runs at its write address
// unrelocated.
#pragma once
#include <cstdint>
#include <vector>

#include "parts/family_traits.h"

struct LoaderImage {
    RamLoaderId id;           // the name the family traits give it
    const unsigned char *bytes;
    int size;                 // bytes of the linked image, before padding to whole UU blocks
    uint32_t writeAddress;    // where the ISP "W" command puts it
    uint32_t goAddress;       // the ISP "G" address
    bool thumb;               // "G ... T" rather than "G ... A"
    int paramsOffset;         // where the parameter block (common/loader_params.h) sits
    const char *provenance;   // what it was built from
    // Whether the loader's own part table holds the part with this ID: the loader refuses
    // every other part (other UART pins or clock blocks), so the host does not start it there.
    bool (*servesPart)(uint32_t partId);
    // Whether the loader can run the part with this ID on a crystal of crystalKhz: the same
    // code the loader runs at start-up, so the host can refuse before it erases anything.
    bool (*servesCrystal)(uint32_t partId, uint32_t crystalKhz);
    // The RAM it takes, from its link: from writeAddress up to ramEnd in the block it is written
    // into (image, .bss and, where it lies there too, the stack), and stackBytes below stackTop.
    uint32_t ramEnd;
    uint32_t stackTop;
    uint32_t stackBytes;
    // It answers FAST_READ (a framed-mode command: not where RAM left no room for frames).
    bool servesRead;
};

extern const LoaderImage armLoader;    // ARM7TDMI LPC21xx/22xx/23xx/24xx
extern const LoaderImage lpc43Loader;  // Cortex-M4 LPC43xx, Cortex-M3 LPC18xx
extern const LoaderImage lpc17Loader;  // Cortex-M3 LPC1752..1769
extern const LoaderImage lpc11Loader;  // Cortex-M0/M3 LPC111x, LPC11Cxx, LPC1313/1343

// The loader the host carries under id; nullptr for RAM_LOADER_NONE (the ROM's own write path).
const LoaderImage *carriedLoader(RamLoaderId id);

int loaderSize(const LoaderImage &loader);

// The image as it is written into RAM: with the crystal (kHz) in its parameter block. Empty
// when the image has no parameter block where its header says (a build fault).
std::vector<unsigned char> loaderBytesFor(const LoaderImage &loader, uint32_t crystalKhz);
