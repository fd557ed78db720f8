// SPDX-License-Identifier: GPL-2.0-or-later
#include "parts/lpc_parts.h"

#include <cstdio>

namespace {

// Flash sector layouts, bytes per sector in sector order, from the flash memory chapters of the
// NXP user manuals, each ended by a 0. Lists with the same content may still be separate arrays.
// LPC81x
const int32_t sectors16x1K[17] = {
    1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024,
    1024, 1024, 1024, 1024, 1024, 1024, 1024, 1024,
    0,
};

// LPC11xx, LPC11Cxx, LPC11Exx, LPC11Uxx, LPC122x
const int32_t sectors32x4K[33] = {
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    0,
};

// LPC13xx, LPC17xx
const int32_t sectors16x4K14x32K[31] = {
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768,
    32768, 32768, 32768, 32768, 32768, 32768,
    0,
};

// LPC18xx, per flash bank
const int32_t sectors8x8K7x64K[16] = {
    8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
    65536, 65536, 65536, 65536, 65536, 65536, 65536,
    0,
};

// LPC2103
const int32_t sectors8x4K[9] = {
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    0,
};

// LPC2104 to LPC2106
const int32_t sectors15x8K[16] = {
    8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
    8192, 8192, 8192, 8192, 8192, 8192, 8192,
    0,
};

// LPC2109
const int32_t sectors8x8K[9] = {
    8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
    0,
};

// LPC2114, LPC2119, LPC2210 to LPC2212
const int32_t sectors15x8KB[16] = {
    8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
    8192, 8192, 8192, 8192, 8192, 8192, 8192,
    0,
};

// LPC2124, LPC2129, LPC2194, LPC2214, LPC2292, LPC2294
const int32_t sectors8x8K2x64K7x8K[18] = {
    8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
    65536, 65536,
    8192, 8192, 8192, 8192, 8192, 8192, 8192,
    0,
};

// LPC213x, LPC214x, LPC23xx, LPC24xx
const int32_t sectors8x4K14x32K6x4K[29] = {
    4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096,
    32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768,
    32768, 32768, 32768, 32768, 32768, 32768,
    4096, 4096, 4096, 4096, 4096, 4096,
    0,
};

// LPC43xx, per flash bank
const int32_t sectors8x8K7x64KB[16] = {
    8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192,
    65536, 65536, 65536, 65536, 65536, 65536, 65536,
    0,
};
}  // namespace

// Part identification numbers as the ROM bootloader reports them to the "J" command (the
// "Read Part Identification number" tables of the NXP user manuals). Grouped by family.
// Sizes in KiB; sect: flash sectors in use; copy: the largest block in bytes of a RAM-to-flash
// copy (LPC18xx/43xx 4096: "Copy RAM to flash" takes 512, 1024 or 4096 bytes, UM10430 and
// UM10503);
// id2 and flag: the second identification word of the LPC18xx/43xx parts (the flash
// configuration: 0x00 two banks of 512 KiB, 0x22 of 384, 0x44 of 256, 0x80 bank A of 512 KiB
// only; UM10430, UM10503 "Read Part Identification number") and whether the family has one;
// local: localRamKiB (lpc_parts.h), from the data sheets' memory maps: LPC11U1x/201 4 kB main
// SRAM (+ 2 kB USB SRAM), LPC11U2x/3x and LPC11E1x/3x 6 or 8 kB main SRAM beside their USB SRAM and
// SRAM1, LPC1114/203 4 kB, LPC1224 4 kB and LPC1225/6/7 8 kB (LPC122x data sheet), LPC17xx local
// SRAM beside the AHB SRAM, LPC2xxx local SRAM beside the USB/Ethernet RAM; the flashless
// LPC18xx/43xx have at least the 32 KiB written here; external flash: externalFlashStart
// (lpc_parts.h), written only on the LPC2210 and LPC2220 (their static memory bank 0), 0 elsewhere.
const LpcPartInfo lpcPartTable[LPC_PART_ROWS] = {
    // row     partId      id2   flag  partName                        flash  ram  sect  copy  sectorSizes            family          local  series          external flash
    /*   0 */ {0x00000000, 0x00, 0,    nullptr,                            0,   0,    0,    0, nullptr,               FAMILY_NONE,       0, SERIES_NONE},
    /*   1 */ {0x00008100, 0x00, 0,    "810M021FN8",                       4,   1,    4,  256, sectors16x1K,          FAMILY_LPC8XX,     1, SERIES_LPC8XX},
    /*   2 */ {0x00008110, 0x00, 0,    "811M001FDH16",                     8,   2,    8, 1024, sectors16x1K,          FAMILY_LPC8XX,     2, SERIES_LPC8XX},
    /*   3 */ {0x00008120, 0x00, 0,    "812M101FDH16",                    16,   4,   16, 1024, sectors16x1K,          FAMILY_LPC8XX,     4, SERIES_LPC8XX},
    /*   4 */ {0x00008121, 0x00, 0,    "812M101FD20",                     16,   4,   16, 1024, sectors16x1K,          FAMILY_LPC8XX,     4, SERIES_LPC8XX},
    /*   5 */ {0x00008122, 0x00, 0,    "812M101FDH20",                    16,   4,   16, 1024, sectors16x1K,          FAMILY_LPC8XX,     4, SERIES_LPC8XX},
    /*   6 */ {0x2500102B, 0x00, 0,    "1102",                            32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*   7 */ {0x0A07102B, 0x00, 0,    "1110.../002",                      4,   1,    1, 1024, sectors32x4K,          FAMILY_LPC11XX,    1, SERIES_LPC11XX},
    /*   8 */ {0x1A07102B, 0x00, 0,    "1110.../002",                      4,   1,    1, 1024, sectors32x4K,          FAMILY_LPC11XX,    1, SERIES_LPC11XX},
    /*   9 */ {0x0A16D02B, 0x00, 0,    "1111.../002",                      8,   2,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  10 */ {0x1A16D02B, 0x00, 0,    "1111.../002",                      8,   2,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  11 */ {0x041E502B, 0x00, 0,    "1111.../101",                      8,   2,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  12 */ {0x2516D02B, 0x00, 0,    "1111.../102",                      8,   2,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  13 */ {0x00010013, 0x00, 0,    "1111.../103",                      8,   2,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  14 */ {0x0416502B, 0x00, 0,    "1111.../201",                      8,   4,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  15 */ {0x2516902B, 0x00, 0,    "1111.../202",                      8,   4,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  16 */ {0x00010012, 0x00, 0,    "1111.../203",                      8,   4,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  17 */ {0x042D502B, 0x00, 0,    "1112.../101",                     16,   2,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  18 */ {0x2524D02B, 0x00, 0,    "1112.../102",                     16,   2,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  19 */ {0x0A24902B, 0x00, 0,    "1112.../102",                     16,   4,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  20 */ {0x1A24902B, 0x00, 0,    "1112.../102",                     16,   4,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  21 */ {0x00020023, 0x00, 0,    "1112.../103",                     16,   2,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    2, SERIES_LPC11XX},
    /*  22 */ {0x0425502B, 0x00, 0,    "1112.../201",                     16,   4,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  23 */ {0x2524902B, 0x00, 0,    "1112.../202",                     16,   4,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  24 */ {0x00020022, 0x00, 0,    "1112.../203",                     16,   4,    4, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  25 */ {0x0434502B, 0x00, 0,    "1113.../201",                     24,   4,    6, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  26 */ {0x2532902B, 0x00, 0,    "1113.../202",                     24,   4,    6, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  27 */ {0x00030032, 0x00, 0,    "1113.../203",                     24,   4,    6, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  28 */ {0x0434102B, 0x00, 0,    "1113.../301",                     24,   8,    6, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  29 */ {0x2532102B, 0x00, 0,    "1113.../302",                     24,   8,    6, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  30 */ {0x00030030, 0x00, 0,    "1113.../303",                     24,   8,    6, 1024, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  31 */ {0x0A40902B, 0x00, 0,    "1114.../102",                     32,   4,    8, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  32 */ {0x1A40902B, 0x00, 0,    "1114.../102",                     32,   4,    8, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  33 */ {0x0444502B, 0x00, 0,    "1114.../201",                     32,   4,    8, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  34 */ {0x2540902B, 0x00, 0,    "1114.../202",                     32,   4,    8, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  35 */ {0x00040042, 0x00, 0,    "1114.../203",                     32,   4,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  36 */ {0x0444102B, 0x00, 0,    "1114.../301",                     32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  37 */ {0x2540102B, 0x00, 0,    "1114.../302",                     32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  38 */ {0x00040040, 0x00, 0,    "1114.../303",                     32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  39 */ {0x00040060, 0x00, 0,    "1114.../323",                     48,   8,   12, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  40 */ {0x00040070, 0x00, 0,    "1114.../333",                     56,   8,   14, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  41 */ {0x00050080, 0x00, 0,    "1115.../303",                     64,   8,   16, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  42 */ {0x1421102B, 0x00, 0,    "11C12.../301",                    16,   8,    4, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  43 */ {0x1440102B, 0x00, 0,    "11C14.../301",                    32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  44 */ {0x1431102B, 0x00, 0,    "11C22.../301",                    16,   8,    4, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  45 */ {0x1430102B, 0x00, 0,    "11C24.../301",                    32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  46 */ {0x293E902B, 0x00, 0,    "11E11FHN33/101",                   8,   4,    2, 1024, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  47 */ {0x2954502B, 0x00, 0,    "11E12FBD48/201",                  16,   6,    4, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  48 */ {0x296A102B, 0x00, 0,    "11E13FBD48/301",                  24,   8,    6, 4096, sectors32x4K,          FAMILY_LPC11XX,    6, SERIES_LPC11XX},
    /*  49 */ {0x2980102B, 0x00, 0,    "11E14(FHN33,FBD48,FBD64)/401",    32,  10,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  50 */ {0x00009C41, 0x00, 0,    "11E36(FBD64,FHN33)/501",          96,  12,   24, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  51 */ {0x00007C45, 0x00, 0,    "11E37HFBD64/401",                128,  10,   32, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  52 */ {0x00007C41, 0x00, 0,    "11E37(FBD48,FBD64)/501",         128,  12,   32, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  53 */ {0x095C802B, 0x00, 0,    "11U12(FHN33,FBD48)/201",          16,   6,    4, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  54 */ {0x295C802B, 0x00, 0,    "11U12(FHN33,FBD48)/201",          16,   6,    4, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  55 */ {0x097A802B, 0x00, 0,    "11U13FBD48/201",                  24,   6,    6, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  56 */ {0x297A802B, 0x00, 0,    "11U13FBD48/201",                  24,   6,    6, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  57 */ {0x0998802B, 0x00, 0,    "11U14FHN33/201",                  32,   6,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  58 */ {0x2998802B, 0x00, 0,    "11U14(FHN,FHI)33/201",            32,   6,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  59 */ {0x0998802B, 0x00, 0,    "11U14(FBD,FET)48/201",            32,   6,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  60 */ {0x2998802B, 0x00, 0,    "11U14(FBD,FET)48/201",            32,   6,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  61 */ {0x2972402B, 0x00, 0,    "11U23FBD48/301",                  24,   8,    6, 4096, sectors32x4K,          FAMILY_LPC11XX,    6, SERIES_LPC11XX},
    /*  62 */ {0x2988402B, 0x00, 0,    "11U24(FHI33,FBD48,FET48)/301",    32,   8,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    6, SERIES_LPC11XX},
    /*  63 */ {0x2980002B, 0x00, 0,    "11U24(FHN33,FBD48,FBD64)/401",    32,  10,    8, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  64 */ {0x0003D440, 0x00, 0,    "11U34(FHN33,FBD48)/311",          40,   8,   10, 4096, sectors32x4K,          FAMILY_LPC11XX,    6, SERIES_LPC11XX},
    /*  65 */ {0x0001CC40, 0x00, 0,    "11U34(FHN33,FBD48)/421",          48,  10,   12, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  66 */ {0x0001BC40, 0x00, 0,    "11U35(FHN33,FBD48,FBD64)/401",    64,  10,   16, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  67 */ {0x0000BC40, 0x00, 0,    "11U35(FHI33,FET48)/501",          64,  12,   16, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  68 */ {0x00019C40, 0x00, 0,    "11U36(FBD48,FBD64)/401",          96,  10,   24, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  69 */ {0x00017C40, 0x00, 0,    "11U37FBD48/401",                 128,  10,   32, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  70 */ {0x00007C44, 0x00, 0,    "11U37HFBD64/401",                128,  10,   32, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  71 */ {0x00007C40, 0x00, 0,    "11U37FBD64/501",                 128,  12,   32, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  72 */ {0x3640C02B, 0x00, 0,    "1224.../101",                     32,   4,    8, 2048, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  73 */ {0x3642C02B, 0x00, 0,    "1224.../121",                     48,   4,   12, 4096, sectors32x4K,          FAMILY_LPC11XX,    4, SERIES_LPC11XX},
    /*  74 */ {0x3650002B, 0x00, 0,    "1225.../301",                     64,   8,   16, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  75 */ {0x3652002B, 0x00, 0,    "1225.../321",                     80,   8,   20, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  76 */ {0x3660002B, 0x00, 0,    "1226",                            96,   8,   24, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  77 */ {0x3670002B, 0x00, 0,    "1227",                           128,   8,   32, 4096, sectors32x4K,          FAMILY_LPC11XX,    8, SERIES_LPC11XX},
    /*  78 */ {0x2C42502B, 0x00, 0,    "1311",                             8,   4,    2, 1024, sectors16x4K14x32K,    FAMILY_LPC13XX,    4, SERIES_LPC13XX},
    /*  79 */ {0x1816902B, 0x00, 0,    "1311/01",                          8,   4,    2, 1024, sectors16x4K14x32K,    FAMILY_LPC13XX,    4, SERIES_LPC13XX},
    /*  80 */ {0x2C40102B, 0x00, 0,    "1313",                            32,   8,    8, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  81 */ {0x1830102B, 0x00, 0,    "1313/01",                         32,   8,    8, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  82 */ {0x3A010523, 0x00, 0,    "1315",                            32,   8,    8, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  83 */ {0x1A018524, 0x00, 0,    "1316",                            48,   8,   12, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  84 */ {0x1A020525, 0x00, 0,    "1317",                            64,   8,   16, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  85 */ {0x3D01402B, 0x00, 0,    "1342",                            16,   4,    4, 1024, sectors16x4K14x32K,    FAMILY_LPC13XX,    4, SERIES_LPC13XX},
    /*  86 */ {0x3D00002B, 0x00, 0,    "1343",                            32,   8,    8, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  87 */ {0x28010541, 0x00, 0,    "1345",                            32,   8,    8, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  88 */ {0x08018542, 0x00, 0,    "1346",                            48,   8,   12, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  89 */ {0x08020543, 0x00, 0,    "1347",                            64,   8,   16, 4096, sectors16x4K14x32K,    FAMILY_LPC13XX,    8, SERIES_LPC13XX},
    /*  90 */ {0x25001118, 0x00, 0,    "1751",                            32,   8,    8, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,    8, SERIES_LPC17XX},
    /*  91 */ {0x25001121, 0x00, 0,    "1752",                            64,  16,   16, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   16, SERIES_LPC17XX},
    /*  92 */ {0x25011722, 0x00, 0,    "1754",                           128,  32,   18, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   16, SERIES_LPC17XX},
    /*  93 */ {0x25011723, 0x00, 0,    "1756",                           256,  32,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   16, SERIES_LPC17XX},
    /*  94 */ {0x25013F37, 0x00, 0,    "1758",                           512,  64,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /*  95 */ {0x25113737, 0x00, 0,    "1759",                           512,  64,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /*  96 */ {0x26012033, 0x00, 0,    "1763",                           256,  64,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /*  97 */ {0x26011922, 0x00, 0,    "1764",                           128,  32,   18, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   16, SERIES_LPC17XX},
    /*  98 */ {0x26013733, 0x00, 0,    "1765",                           256,  64,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /*  99 */ {0x26013F33, 0x00, 0,    "1766",                           256,  64,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /* 100 */ {0x26012837, 0x00, 0,    "1767",                           512,  64,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /* 101 */ {0x26013F37, 0x00, 0,    "1768",                           512,  64,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /* 102 */ {0x26113F37, 0x00, 0,    "1769",                           512,  64,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /* 103 */ {0x27011132, 0x00, 0,    "1774",                           128,  40,   18, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   32, SERIES_LPC17XX},
    /* 104 */ {0x27191F43, 0x00, 0,    "1776",                           256,  80,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 105 */ {0x27193747, 0x00, 0,    "1777",                           512,  96,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 106 */ {0x27193F47, 0x00, 0,    "1778",                           512,  96,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 107 */ {0x281D1743, 0x00, 0,    "1785",                           256,  80,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 108 */ {0x281D1F43, 0x00, 0,    "1786",                           256,  80,   22, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 109 */ {0x281D3747, 0x00, 0,    "1787",                           512,  96,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 110 */ {0x281D3F47, 0x00, 0,    "1788",                           512,  96,   30, 4096, sectors16x4K14x32K,    FAMILY_LPC17XX,   64, SERIES_LPC17XX},
    /* 111 */ {0xF00B1B3F, 0x00, 1,    "1810",                             0,  32,    0, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 112 */ {0xF001D830, 0x80, 1,    "1812",                           512,  32,   15, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 113 */ {0xF001D830, 0x44, 1,    "1813",                           512,  32,   11, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 114 */ {0xF001D830, 0x22, 1,    "1815",                           768,  32,   13, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 115 */ {0xF001D830, 0x00, 1,    "1817",                          1024,  32,   15, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 116 */ {0xF00A9B3C, 0x00, 1,    "1820",                             0,  32,    0, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 117 */ {0xF001D830, 0x80, 1,    "1822",                           512,  32,   15, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 118 */ {0xF001D830, 0x44, 1,    "1823",                           512,  32,   11, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 119 */ {0xF001D830, 0x22, 1,    "1825",                           768,  32,   13, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 120 */ {0xF001D830, 0x00, 1,    "1827",                          1024,  32,   15, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 121 */ {0xF0009A30, 0x00, 1,    "1830",                             0,  32,    0, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 122 */ {0xF001DA30, 0x44, 1,    "1833",                           512,  32,   11, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 123 */ {0xF001DA30, 0x00, 1,    "1837",                          1024,  32,   15, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 124 */ {0xF0009830, 0x00, 1,    "1850",                             0,  32,    0, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 125 */ {0xF001D830, 0x44, 1,    "1853",                           512,  32,   11, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 126 */ {0xF001D830, 0x00, 1,    "1857",                          1024,  32,   15, 4096, sectors8x8K7x64K,      FAMILY_LPC18XX,   32, SERIES_LPC18XX},
    /* 127 */ {0x0004FF11, 0x00, 0,    "2103",                            32,   8,    8, 4096, sectors8x4K,           FAMILY_LPC2XXX,    8, SERIES_LPC21XX},
    /* 128 */ {0xFFF0FF12, 0x00, 0,    "2104",                           128,  16,   15, 8192, sectors15x8K,          FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 129 */ {0xFFF0FF22, 0x00, 0,    "2105",                           128,  32,   15, 8192, sectors15x8K,          FAMILY_LPC2XXX,   32, SERIES_LPC21XX},
    /* 130 */ {0xFFF0FF32, 0x00, 0,    "2106",                           128,  64,   15, 8192, sectors15x8K,          FAMILY_LPC2XXX,   64, SERIES_LPC21XX},
    /* 131 */ {0x0201FF01, 0x00, 0,    "2109",                            64,   8,    8, 4096, sectors8x8K,           FAMILY_LPC2XXX,    8, SERIES_LPC21XX},
    /* 132 */ {0x0101FF12, 0x00, 0,    "2114",                           128,  16,   15, 8192, sectors15x8KB,         FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 133 */ {0x0201FF12, 0x00, 0,    "2119",                           128,  16,   15, 8192, sectors15x8KB,         FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 134 */ {0x0101FF13, 0x00, 0,    "2124",                           256,  16,   17, 8192, sectors8x8K2x64K7x8K,  FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 135 */ {0x0201FF13, 0x00, 0,    "2129",                           256,  16,   17, 8192, sectors8x8K2x64K7x8K,  FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 136 */ {0x0002FF01, 0x00, 0,    "2131",                            32,   8,    8, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,    8, SERIES_LPC21XX},
    /* 137 */ {0x0002FF11, 0x00, 0,    "2132",                            64,  16,    9, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 138 */ {0x0002FF12, 0x00, 0,    "2134",                           128,  16,   11, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 139 */ {0x0002FF23, 0x00, 0,    "2136",                           256,  32,   15, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC21XX},
    /* 140 */ {0x0002FF25, 0x00, 0,    "2138",                           512,  32,   27, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC21XX},
    /* 141 */ {0x0402FF01, 0x00, 0,    "2141",                            32,   8,    8, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,    8, SERIES_LPC21XX},
    /* 142 */ {0x0402FF11, 0x00, 0,    "2142",                            64,  16,    9, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 143 */ {0x0402FF12, 0x00, 0,    "2144",                           128,  16,   11, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 144 */ {0x0402FF23, 0x00, 0,    "2146",                           256,  40,   15, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC21XX},
    /* 145 */ {0x0402FF25, 0x00, 0,    "2148",                           512,  40,   27, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC21XX},
    /* 146 */ {0x0301FF13, 0x00, 0,    "2194",                           256,  16,   17, 8192, sectors8x8K2x64K7x8K,  FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 147 */ {0x0301FF12, 0x00, 0,    "2210",                             0,  16,    0, 8192, sectors15x8KB,         FAMILY_LPC2XXX,   16, SERIES_LPC21XX, 0x80000000},
    /* 148 */ {0x0301FF32, 0x00, 0,    "2220",                             0,  64,    0, 8192, sectors15x8KB,         FAMILY_LPC2XXX,   64, SERIES_LPC21XX, 0x80000000},
    /* 149 */ {0x0401FF12, 0x00, 0,    "2212",                           128,  16,   15, 8192, sectors15x8KB,         FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 150 */ {0x0601FF13, 0x00, 0,    "2214",                           256,  16,   17, 8192, sectors8x8K2x64K7x8K,  FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 151 */ {0x0401FF13, 0x00, 0,    "2292",                           256,  16,   17, 8192, sectors8x8K2x64K7x8K,  FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 152 */ {0x0501FF13, 0x00, 0,    "2294",                           256,  16,   17, 8192, sectors8x8K2x64K7x8K,  FAMILY_LPC2XXX,   16, SERIES_LPC21XX},
    /* 153 */ {0x1600F701, 0x00, 0,    "2361",                           128,  34,   11, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,    8, SERIES_LPC23XX},
    /* 154 */ {0x1600FF22, 0x00, 0,    "2362",                           128,  34,   11, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,    8, SERIES_LPC23XX},
    /* 155 */ {0x0603FB02, 0x00, 0,    "2364",                           128,  34,   11, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,    8, SERIES_LPC23XX},
    /* 156 */ {0x1600F902, 0x00, 0,    "2364",                           128,  34,   11, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,    8, SERIES_LPC23XX},
    /* 157 */ {0x1600E823, 0x00, 0,    "2365",                           256,  58,   15, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 158 */ {0x0603FB23, 0x00, 0,    "2366",                           256,  58,   15, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 159 */ {0x1600F923, 0x00, 0,    "2366",                           256,  58,   15, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 160 */ {0x1600E825, 0x00, 0,    "2367",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 161 */ {0x0603FB25, 0x00, 0,    "2368",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 162 */ {0x1600F925, 0x00, 0,    "2368",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 163 */ {0x1700E825, 0x00, 0,    "2377",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 164 */ {0x0703FF25, 0x00, 0,    "2378",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 165 */ {0x1600FD25, 0x00, 0,    "2378",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 166 */ {0x1700FD25, 0x00, 0,    "2378",                           512,  58,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   32, SERIES_LPC23XX},
    /* 167 */ {0x1700FF35, 0x00, 0,    "2387",                           512,  98,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 168 */ {0x1800F935, 0x00, 0,    "2387",                           512,  98,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 169 */ {0x1800FF35, 0x00, 0,    "2388",                           512,  98,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 170 */ {0x1500FF35, 0x00, 0,    "2458",                           512,  98,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 171 */ {0x1600FF30, 0x00, 0,    "2460",                             0,  98,    0, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 172 */ {0x1600FF35, 0x00, 0,    "2468",                           512,  98,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 173 */ {0x1701FF30, 0x00, 0,    "2470",                             0,  98,    0, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 174 */ {0x1701FF35, 0x00, 0,    "2478",                           512,  98,   28, 4096, sectors8x4K14x32K6x4K, FAMILY_LPC2XXX,   64, SERIES_LPC23XX},
    /* 175 */ {0xA00A8B3F, 0x00, 1,    "4310",                             0, 168,    0, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 176 */ {0xA00BCB3F, 0x80, 1,    "4312",                           512, 104,   15, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 177 */ {0xA00BCB3F, 0x44, 1,    "4313",                           512, 104,   11, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 178 */ {0xA001CB3F, 0x22, 1,    "4315",                           768, 136,   13, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 179 */ {0xA001CB3F, 0x00, 1,    "4317",                          1024, 136,   15, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 180 */ {0xA0008B3C, 0x00, 1,    "4320",                             0, 200,    0, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 181 */ {0xA00BCB3C, 0x80, 1,    "4322",                           512, 104,   15, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 182 */ {0xA00BCB3C, 0x44, 1,    "4323",                           512, 104,   11, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 183 */ {0xA001CB3C, 0x22, 1,    "4325",                           768, 136,   13, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 184 */ {0xA001CB3C, 0x00, 1,    "4327",                          1024, 136,   15, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 185 */ {0xA0000A30, 0x00, 1,    "4330",                             0, 264,    0, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 186 */ {0xA001CA30, 0x44, 1,    "4333",                           512, 512,   11, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 187 */ {0xA001CA30, 0x00, 1,    "4337",                          1024, 512,   15, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 188 */ {0xA0000830, 0x00, 1,    "4350",                             0, 264,    0, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 189 */ {0xA001C830, 0x44, 1,    "4353",                           512, 512,   11, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
    /* 190 */ {0xA001C830, 0x00, 1,    "4357",                          1024, 512,   15, 4096, sectors8x8K7x64KB,     FAMILY_LPC43XX,   32, SERIES_LPC43XX},
};

namespace {

// Holds the longest description, "LPC11E14(FHN33,FBD48,FBD64)/401, 32 kiB ROM / 10 kiB SRAM"
// (57 characters), and the unknown-part text, with room to spare.
constexpr int DESCRIPTION_SIZE = 96;
// One set per thread: jobs that run at the same time each keep their own texts.
thread_local char lookupText[DESCRIPTION_SIZE];
thread_local char describeText[DESCRIPTION_SIZE];

// Row 0 has no name; its text names the last part ID that no row matched (on this thread).
thread_local bool unknownIdSeen = false;
thread_local uint32_t lastUnknownId = 0;

void formatDescription(char *buffer, int index)
{
    if (index == 0) {
        if (unknownIdSeen)
            std::snprintf(buffer, DESCRIPTION_SIZE, "Unknown part, ID 0x%08X", unsigned(lastUnknownId));
        else
            std::snprintf(buffer, DESCRIPTION_SIZE, "Unknown part");
        return;
    }
    const LpcPartInfo &row = lpcPartTable[index];
    std::snprintf(buffer, DESCRIPTION_SIZE, "LPC%s, %d kiB ROM / %d kiB SRAM", row.partName,
                  int(row.flashKiB), int(row.ramKiB));
}

enum class SecondWord { Ignored, Missing, Given };

// A part without flash has no configuration to tell it apart by.
bool rowMatches(const LpcPartInfo &row, uint32_t partId, SecondWord second, uint32_t partId2)
{
    if (row.partId != partId)
        return false;
    if (second == SecondWord::Ignored || row.partId2Flag == 0 || row.flashKiB == 0)
        return true;
    return second == SecondWord::Given && row.partId2 == (partId2 & 0xFF);
}

int findRow(uint32_t partId, SecondWord second, uint32_t partId2)
{
    // From the end, so that of several matching rows the last is found.
    for (int row = LPC_PART_ROWS - 1; row >= 1; --row) {
        if (rowMatches(lpcPartTable[row], partId, second, partId2))
            return row;
    }
    return 0;
}

const char *lookUp(uint32_t partId, SecondWord second, uint32_t partId2, int &index)
{
    index = findRow(partId, second, partId2);
    if (index == 0) {
        unknownIdSeen = true;
        lastUnknownId = partId;
    }
    formatDescription(lookupText, index);
    return lookupText;
}

}  // namespace

const char *FindPartById(uint32_t partId, int &index)
{
    return lookUp(partId, SecondWord::Ignored, 0, index);
}

const char *FindPartByIds(uint32_t partId, bool hasPartId2, uint32_t partId2, int &index)
{
    return lookUp(partId, hasPartId2 ? SecondWord::Given : SecondWord::Missing, partId2, index);
}

bool PartIdHasSecondWord(uint32_t partId)
{
    for (int row = 1; row < LPC_PART_ROWS; ++row) {
        if (lpcPartTable[row].partId == partId && lpcPartTable[row].partId2Flag != 0)
            return true;
    }
    return false;
}

const char *DescribePart(int index)
{
    if (index < 0 || index >= LPC_PART_ROWS) {
        describeText[0] = '\0';
        return describeText;
    }
    formatDescription(describeText, index);
    return describeText;
}

int GetPartFamily(int index)
{
    return lpcPartTable[index].family;
}

int GetPartFlashKiB(int index)
{
    return lpcPartTable[index].flashKiB;
}

int GetPartSectorCount(int index)
{
    return lpcPartTable[index].sectorCount;
}

int GetPartRamKiB(int index)
{
    return lpcPartTable[index].ramKiB;
}

int GetPartLocalRamKiB(int index)
{
    return lpcPartTable[index].localRamKiB;
}

int GetPartSeries(int index)
{
    return lpcPartTable[index].series;
}

uint32_t GetPartExternalFlashStart(int index)
{
    return lpcPartTable[index].externalFlashStart;
}
