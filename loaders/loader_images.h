// The two RAM loaders, carried as constant byte arrays generated from loaders/arm and
// loaders/thumb (see loaders/README.md). Each image runs at its write address unrelocated.
#pragma once
#include <cstdint>

struct LoaderImage {
    const unsigned char *bytes;
    int size;                 // bytes of the linked image, before padding to whole UU blocks
    uint32_t writeAddress;    // where the ISP "W" command puts it
    uint32_t goAddress;       // the ISP "G" address
    bool thumb;               // "G ... T" rather than "G ... A"
    const char *provenance;   // what it was built from
};

extern const LoaderImage armLoader;    // ARM7TDMI LPC21xx/22xx/23xx/24xx
extern const LoaderImage thumbLoader;  // Cortex-M4 LPC43xx

int loaderSize(const LoaderImage &loader);
unsigned char loaderByte(const LoaderImage &loader, int index);
