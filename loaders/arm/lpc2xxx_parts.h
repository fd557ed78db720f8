// SPDX-License-Identifier: GPL-2.0-or-later
/* The ARM loader's own table of LPC2xxx parts, looked up by the ID that IAP 54 returns. */
#ifndef LOADER_LPC2XXX_PARTS_H
#define LOADER_LPC2XXX_PARTS_H
#include <stdint.h>

/* How the loader sets a part up. */
enum lpc2xxx_kind {
    LPC21_VPB,          /* LPC2104..2294: PLLCFG M/P, VPBDIV, UART0 on P0.0/P0.1, no FDR */
    LPC21_VPB_FDR,      /* LPC2103, LPC213x, LPC214x: as above, UART0 with fractional divider */
    LPC22_EXTERNAL,     /* LPC2210/2220: as LPC21_VPB, flash is an SST39VF on EMC bank 0 */
    LPC23_PCLKSEL,      /* LPC23xx/24xx: PLLCFG M/N, CLKSRCSEL, CCLKCFG, PCLKSEL, UART0 on P0.2/P0.3 */
    LPC24_NOT_SERVED,   /* LPC2460/2470: no flash to write; clocks set so that refusals are heard */
};

struct lpc2xxx_part {
    uint32_t id;
    uint16_t flash_kib; /* on-chip flash; 0 on the flashless parts */
    uint8_t sectors;    /* sectors that IAP 50 prepares: 0 .. sectors - 1 */
    uint8_t kind;       /* enum lpc2xxx_kind */
};

/* The row of id, or 0 when the part is unknown. */
const struct lpc2xxx_part *lpc2xxx_find_part(uint32_t id);

#endif
