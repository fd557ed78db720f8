// SPDX-License-Identifier: GPL-2.0-or-later
#include "cortexm_parts.h"

/* UM10398 (LPC111x, LPC11Cxx), UM10375 (LPC1311/13/42/43): 4 KiB sectors. Only the parts with
 * 8 KiB of RAM at 0x10000000 (the loader's block buffer takes 4 KiB) whose ISP UART sits on
 * PIO1_6/PIO1_7; the LPC1114/203 ("/2xx": 4 KiB), the LPC11Uxx/11Exx and LPC1315..1347 (USART on
 * PIO0_18/19) and the LPC12xx are not served. Flash, sectors and copy size as the host's catalogue has them. */
static const struct cortexm_part parts[] = {
    /*   part ID     KiB  sect  copy */
    { 0x2500102Bu,   32,   8,   4 }, /* 1102 */
    { 0x0434102Bu,   24,   6,   4 }, /* 1113/301 */
    { 0x2532102Bu,   24,   6,   4 }, /* 1113/302 */
    { 0x00030030u,   24,   6,   1 }, /* 1113/303 */
    { 0x0444102Bu,   32,   8,   4 }, /* 1114/301 */
    { 0x2540102Bu,   32,   8,   4 }, /* 1114/302 */
    { 0x00040040u,   32,   8,   4 }, /* 1114/303 */
    { 0x00040060u,   48,  12,   4 }, /* 1114/323 */
    { 0x00040070u,   56,  14,   4 }, /* 1114/333 */
    { 0x00050080u,   64,  16,   4 }, /* 1115/303 */
    { 0x1421102Bu,   16,   4,   4 }, /* 11C12/301 */
    { 0x1440102Bu,   32,   8,   4 }, /* 11C14/301 */
    { 0x1431102Bu,   16,   4,   4 }, /* 11C22/301 */
    { 0x1430102Bu,   32,   8,   4 }, /* 11C24/301 */
    { 0x2C40102Bu,   32,   8,   4 }, /* 1313 */
    { 0x1830102Bu,   32,   8,   4 }, /* 1313/01 */
    { 0x3D00002Bu,   32,   8,   4 }, /* 1343 */
};

const struct cortexm_part *lpc11xx_find_part(uint32_t id)
{
    unsigned i;
    for (i = 0; i < sizeof parts / sizeof parts[0]; i++)
        if (parts[i].id == id)
            return &parts[i];
    return 0;
}
