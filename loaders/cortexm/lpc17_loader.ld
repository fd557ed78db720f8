/* SPDX-License-Identifier: GPL-2.0-or-later */
/* LPC17xx loader: the LPC1752 and up have at least 16 KiB at 0x10000000 (the 8 KiB LPC1751
 * is left to the boot ROM's own write path). */
__ram_top = 0x10004000;
INCLUDE cortexm/cortexm_loader.ld
