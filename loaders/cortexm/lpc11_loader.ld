/* SPDX-License-Identifier: GPL-2.0-or-later */
/* LPC11xx/13xx loader: the parts it serves have 8 KiB at 0x10000000. */
__ram_top = 0x10002000;
INCLUDE cortexm/cortexm_loader.ld
