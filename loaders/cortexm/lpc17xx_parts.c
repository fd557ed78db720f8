// SPDX-License-Identifier: GPL-2.0-or-later
#include "cortexm_parts.h"

/* UM10360: sectors 0..15 are 4 KiB, 16..29 32 KiB. Flash and sectors as the host's catalogue
 * has them, since the sectors the host erased are the ones prepared here. Not served: the
 * LPC1751 (8 KiB of RAM; the loader is laid out for 16 KiB) and the LPC177x/8x (other clock
 * and pin blocks). */
static const struct cortexm_part parts[] = {
    /*   part ID     KiB  sect  copy */
    { 0x25001121u,   64,  16,   4 }, /* 1752 */
    { 0x25011722u,  128,  18,   4 }, /* 1754 */
    { 0x25011723u,  256,  22,   4 }, /* 1756 */
    { 0x25013F37u,  512,  30,   4 }, /* 1758 */
    { 0x25113737u,  512,  30,   4 }, /* 1759 */
    { 0x26012033u,  256,  22,   4 }, /* 1763 */
    { 0x26011922u,  128,  18,   4 }, /* 1764 */
    { 0x26013733u,  256,  22,   4 }, /* 1765 */
    { 0x26013F33u,  256,  22,   4 }, /* 1766 */
    { 0x26012837u,  512,  30,   4 }, /* 1767 */
    { 0x26013F37u,  512,  30,   4 }, /* 1768 */
    { 0x26113F37u,  512,  30,   4 }, /* 1769 */
};

/* AHB SRAM of the parts above, in their order (UM10360 Table 1, ordering options): none on
 * the LPC1752, 16 KiB on the LPC1754/56/64, 32 KiB on the rest. */
static const uint8_t ahb_sram_kib[] = {0, 16, 16, 32, 32, 32, 16, 32, 32, 32, 32, 32};

typedef char ahb_sram_table_matches[sizeof ahb_sram_kib == sizeof parts / sizeof parts[0] ? 1 : -1];

unsigned lpc17xx_ahb_sram_kib(const struct cortexm_part *part)
{
    return ahb_sram_kib[part - parts];
}

const struct cortexm_part *lpc17xx_find_part(uint32_t id)
{
    unsigned i;
    for (i = 0; i < sizeof parts / sizeof parts[0]; i++)
        if (parts[i].id == id)
            return &parts[i];
    return 0;
}
