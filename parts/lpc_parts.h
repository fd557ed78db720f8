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
};

constexpr int LPC_PART_ROWS = 191;  // row 0 (no part) and rows 1 to 190
extern const LpcPartInfo lpcPartTable[LPC_PART_ROWS];

// Row of partId (the last matching row wins), 0 when absent; returns the row's description
// text from a catalogue buffer that stays valid until the next call on the same thread.
// Row 0's text names the part ID that was not found.
const char *FindPartById(uint32_t partId, int &index);
// Description of a row ("" outside 0..190), from a second buffer, valid until the next call
// on the same thread.
const char *DescribePart(int index);
// The accessors take an index from 0 to 190 and do not check it.
int GetPartFamily(int index);
int GetPartFlashKiB(int index);
int GetPartSectorCount(int index);
int GetPartRamKiB(int index);
