// SPDX-License-Identifier: GPL-2.0-or-later
// What differs between the LPC families for the programming stages, one row per series (the
// catalogue's LpcSeries: a family, or a line within one), beside the catalogue. A stage asks
// this table instead of testing family codes itself.
// Depends on nothing else in the program.
#pragma once
#include <cstdint>

// How the ROM bootloader's W (and R) data phase travels.
enum IspDataPhase {
    ISP_DATA_UU,      // UU-encoded lines of 45 bytes, a checksum line after every 20 and the last
    ISP_DATA_BINARY,  // the bytes themselves, no lines and no checksums (LPC8xx)
};

// The RAM loaders the host carries (loaders/). RAM_LOADER_NONE: the family is programmed
// through the ROM's own W/P/C commands. A new loader gets a value here, which its image in
// loaders/loader_images.cpp carries, and its family's row below.
enum RamLoaderId {
    RAM_LOADER_NONE = 0,
    RAM_LOADER_ARM7,    // armLoader: LPC21xx/22xx/23xx/24xx, ARM state
    RAM_LOADER_LPC43XX, // lpc43Loader: LPC43xx (Cortex-M4) and LPC18xx (Cortex-M3)
    RAM_LOADER_LPC17XX, // lpc17Loader: LPC1752..1769
    RAM_LOADER_LPC11XX, // lpc11Loader: LPC111x, LPC11Cxx, LPC1313/1343
};

struct FamilyTraits {
    int series;                  // an LpcSeries value
    uint32_t flashStart;         // address of sector 0 (bank A on two-bank parts)
    uint32_t secondBankStart;    // bank B; 0 for parts with one flash array
    // Sector numbers count within a bank: the ROM's P and E take the bank as a further number,
    // and our loader is told which bank the blocks go to.
    bool bankArgument;
    int vectorChecksumSlot;      // image offset of the word that makes the eight vectors sum to 0
    IspDataPhase dataPhase;
    uint32_t ramStart;           // the RAM block that W writes to (its size: localRamKiB)
    // What the ROM keeps for itself while ISP runs, as the manual's "RAM used by ISP command
    // handler" gives it: its variables or stack [ispLow, ispHigh) (LPC18xx/43xx: in another
    // block), and at the top of the W block the flash commands' 32 bytes with the ISP stack
    // below them, where the manual puts them there.
    uint32_t ispLow, ispHigh;
    uint32_t topReserved;
    // The lowest address of the W block the host writes to: ramStart, or higher where W is
    // refused below it under CRP1 and the ROM's own areas leave room enough above it.
    uint32_t writeFloor;
    int minCopySize;             // the smallest C (copy RAM to flash) size, also its alignment
    // The fastest speed of NXP's ISP list (57600, 115200, 230400) the ROM's "B" is asked for,
    // 0 where the ROM keeps the speed of the synchronisation (a refusal is still handled).
    int romMaxBaud;
    bool crystalClocksIsp;       // the ROM's UART runs from the crystal named in the sync line
    RamLoaderId ramLoader;       // our fast loader for the series, or RAM_LOADER_NONE
    // Code read protection: the CRP word's offset from the flash (bank) start, 0 where the
    // series has none; and whether the boot ROM knows the NO_ISP pattern.
    uint32_t crpWordOffset;
    bool knowsNoIsp;
    bool hasReadSerialNumber;    // the ROM answers "N" (read device serial number) with four words
};

// The row of catalogue row index's series; row 0 (and anything unknown) gives a row that no
// stage can program with (vectorChecksumSlot 0).
const FamilyTraits &GetPartTraits(int index);
