// SPDX-License-Identifier: GPL-2.0-or-later
// The LPC part catalogue: constant data, one row per part, looked up by the part
// identification number that the ROM bootloader reports for "J".
// Depends on nothing else in the program.
#pragma once
#include <cstdint>

enum LpcFamily {
    FAMILY_NONE = 0,
    FAMILY_LPC43XX = 1,
    FAMILY_LPC2XXX = 2,
    FAMILY_LPC18XX = 3,
    FAMILY_LPC17XX = 4,
    FAMILY_LPC13XX = 5,
    FAMILY_LPC11XX = 6,
    FAMILY_LPC8XX = 7,
};

// The lines within the families whose boot ROMs behave differently enough for the programming
// stages (parts/family_traits.cpp holds one row of behaviour for each); finer than LpcFamily,
// whose codes stay as they are.
enum LpcSeries {
    SERIES_NONE = 0,
    SERIES_LPC21XX,  // LPC21xx/22xx: ISP on the crystal
    SERIES_LPC23XX,  // LPC23xx/24xx: ISP on the internal RC through the PLL
    SERIES_LPC43XX,
    SERIES_LPC18XX,
    SERIES_LPC17XX,
    SERIES_LPC13XX,
    SERIES_LPC11XX,  // LPC11xx, LPC11Cxx, LPC11Exx, LPC11Uxx, LPC122x
    SERIES_LPC8XX,
};

struct LpcPartInfo {
    uint32_t partId;
    uint32_t partId2;
    uint32_t partId2Flag;
    const char *partName;     // without the "LPC" prefix; null on row 0
    int32_t flashKiB;
    int32_t ramKiB;
    int32_t sectorCount;
    int32_t maxCopySize;
    const int32_t *sectorSizes;  // bytes per sector, in sector order, ended by 0; null on row 0
    int32_t family;           // an LpcFamily value
    // The SRAM block at the family's RAM start (0x40000000 on LPC2xxx, else 0x10000000) in KiB:
    // where ISP's W writes and our loaders run, with the ROM's own areas at its bottom and top.
    // Less than ramKiB where the part has further blocks (USB, Ethernet, AHB SRAM).
    int32_t localRamKiB;
    int32_t series;           // an LpcSeries value
    // Parts without on-chip flash whose board carries a NOR flash our ARM loader programs: the
    // address of that flash (the external memory bank 0). 0 where there is none to program.
    uint32_t externalFlashStart = 0;
};

constexpr int LPC_PART_ROWS = 191;  // row 0 (no part) and rows 1 to 190
extern const LpcPartInfo lpcPartTable[LPC_PART_ROWS];

// Row of partId (the last matching row wins), 0 when absent; returns the row's description
// text from a catalogue buffer that stays valid until the next call on the same thread.
// Row 0's text names the part ID that was not found.
const char *FindPartById(uint32_t partId, int &index);
// The same for a chip that answered both identification words: on the LPC18xx/43xx
// (partId2Flag 1) the second word, the flash configuration, tells apart parts that share the
// first (LPC4357 from LPC4353, LPC4312 from LPC4313): a row with flash matches only its own
// configuration, so an unlisted one gives row 0 rather than another part's sectors.
// hasPartId2 false: the chip sent no second word.
const char *FindPartByIds(uint32_t partId, bool hasPartId2, uint32_t partId2, int &index);
// Whether the parts with this first word answer a second one (partId2Flag).
bool PartIdHasSecondWord(uint32_t partId);
// Description of a row ("" outside 0..190), from a second buffer, valid until the next call
// on the same thread.
const char *DescribePart(int index);
// The accessors take an index from 0 to 190 and do not check it.
int GetPartFamily(int index);
int GetPartFlashKiB(int index);
int GetPartSectorCount(int index);
int GetPartRamKiB(int index);
int GetPartLocalRamKiB(int index);
int GetPartSeries(int index);
uint32_t GetPartExternalFlashStart(int index);
