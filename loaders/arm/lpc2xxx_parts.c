// SPDX-License-Identifier: GPL-2.0-or-later
#include "lpc2xxx_parts.h"

/* Part IDs, flash sizes and sector counts as the host's part catalogue has them (UM10114,
 * UM10120, UM10139, UM10161, UM10211, UM10237 flash chapters). The sector count is what the
 * host erases, so it is also what the loader prepares. */
static const struct lpc2xxx_part parts[] = {
    /*   part ID     KiB  sect  kind              part */
    { 0x0004FF11u,   32,   8, LPC21_VPB_FDR    }, /* 2103 (8 KiB RAM: the host does not start the loader) */
    { 0xFFF0FF12u,  128,  15, LPC21_VPB        }, /* 2104 */
    { 0xFFF0FF22u,  128,  15, LPC21_VPB        }, /* 2105 */
    { 0xFFF0FF32u,  128,  15, LPC21_VPB        }, /* 2106 */
    { 0x0201FF01u,   64,   8, LPC21_VPB        }, /* 2109 (8 KiB RAM) */
    { 0x0101FF12u,  128,  15, LPC21_VPB        }, /* 2114 */
    { 0x0201FF12u,  128,  15, LPC21_VPB        }, /* 2119 */
    { 0x0101FF13u,  256,  17, LPC21_VPB        }, /* 2124 */
    { 0x0201FF13u,  256,  17, LPC21_VPB        }, /* 2129 */
    { 0x0002FF01u,   32,   8, LPC21_VPB_FDR    }, /* 2131 (8 KiB RAM) */
    { 0x0002FF11u,   64,   9, LPC21_VPB_FDR    }, /* 2132 */
    { 0x0002FF12u,  128,  11, LPC21_VPB_FDR    }, /* 2134 */
    { 0x0002FF23u,  256,  15, LPC21_VPB_FDR    }, /* 2136 */
    { 0x0002FF25u,  512,  27, LPC21_VPB_FDR    }, /* 2138 */
    { 0x0402FF01u,   32,   8, LPC21_VPB_FDR    }, /* 2141 (8 KiB RAM) */
    { 0x0402FF11u,   64,   9, LPC21_VPB_FDR    }, /* 2142 */
    { 0x0402FF12u,  128,  11, LPC21_VPB_FDR    }, /* 2144 */
    { 0x0402FF23u,  256,  15, LPC21_VPB_FDR    }, /* 2146 */
    { 0x0402FF25u,  512,  27, LPC21_VPB_FDR    }, /* 2148 */
    { 0x0301FF13u,  256,  17, LPC21_VPB        }, /* 2194 */
    { 0x0301FF12u,    0,   0, LPC22_EXTERNAL   }, /* 2210 */
    { 0x0301FF32u,    0,   0, LPC22_EXTERNAL   }, /* 2220 */
    { 0x0401FF12u,  128,  15, LPC21_VPB        }, /* 2212 */
    { 0x0601FF13u,  256,  17, LPC21_VPB        }, /* 2214 */
    { 0x0401FF13u,  256,  17, LPC21_VPB        }, /* 2292 */
    { 0x0501FF13u,  256,  17, LPC21_VPB        }, /* 2294 */
    { 0x1600F701u,  128,  11, LPC23_PCLKSEL    }, /* 2361 */
    { 0x1600FF22u,  128,  11, LPC23_PCLKSEL    }, /* 2362 */
    { 0x0603FB02u,  128,  11, LPC23_PCLKSEL    }, /* 2364 */
    { 0x1600F902u,  128,  11, LPC23_PCLKSEL    }, /* 2364 */
    { 0x1600E823u,  256,  15, LPC23_PCLKSEL    }, /* 2365 */
    { 0x0603FB23u,  256,  15, LPC23_PCLKSEL    }, /* 2366 */
    { 0x1600F923u,  256,  15, LPC23_PCLKSEL    }, /* 2366 */
    { 0x1600E825u,  512,  28, LPC23_PCLKSEL    }, /* 2367 */
    { 0x0603FB25u,  512,  28, LPC23_PCLKSEL    }, /* 2368 */
    { 0x1600F925u,  512,  28, LPC23_PCLKSEL    }, /* 2368 */
    { 0x1700E825u,  512,  28, LPC23_PCLKSEL    }, /* 2377 */
    { 0x0703FF25u,  512,  28, LPC23_PCLKSEL    }, /* 2378 */
    { 0x1600FD25u,  512,  28, LPC23_PCLKSEL    }, /* 2378 */
    { 0x1700FD25u,  512,  28, LPC23_PCLKSEL    }, /* 2378 */
    { 0x1700FF35u,  512,  28, LPC23_PCLKSEL    }, /* 2387 */
    { 0x1800F935u,  512,  28, LPC23_PCLKSEL    }, /* 2387 */
    { 0x1800FF35u,  512,  28, LPC23_PCLKSEL    }, /* 2388 */
    { 0x1500FF35u,  512,  28, LPC23_PCLKSEL    }, /* 2458 */
    { 0x1600FF30u,    0,   0, LPC24_NOT_SERVED }, /* 2460 */
    { 0x1600FF35u,  512,  28, LPC23_PCLKSEL    }, /* 2468 */
    { 0x1701FF30u,    0,   0, LPC24_NOT_SERVED }, /* 2470 */
    { 0x1701FF35u,  512,  28, LPC23_PCLKSEL    }, /* 2478 */
};

const struct lpc2xxx_part *lpc2xxx_find_part(uint32_t id)
{
    unsigned i;
    for (i = 0; i < sizeof parts / sizeof parts[0]; i++)
        if (parts[i].id == id)
            return &parts[i];
    return 0;
}
