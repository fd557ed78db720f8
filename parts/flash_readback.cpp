// SPDX-License-Identifier: GPL-2.0-or-later
#include "parts/flash_readback.h"

#include "parts/lpc_parts.h"

// Sources:
// - S (Read CRC checksum): UM10800 §25.6.1.15 (LPC82x) and the LPC800 user manual's ISP
//   command list; on LPC18xx/43xx "S" selects the boot bank instead (UM10503), and the other
//   families' command tables have no S.
// - Window: LPC2xxx: the boot block's 64 vector bytes (UM10139, ISP Compare); LPC11xx/13xx:
//   "First 512 bytes are re-mapped to boot ROM" (UM10398, UM10375, UM10429, ISP Compare); LPC17xx:
//   MEMMAP 0 maps "a portion of the Boot ROM" at 0 (UM10360), its size unconfirmed, taken as 512
//   like its Cortex-M siblings; LPC18xx/43xx: the flash has its own addresses (0x1A000000), no
//   window. LPC8xx: none: UM10800's and UM11029's Compare carry no such note, and NXP's own
//   LPC8xx ISP client checks sector 0 with S from address 0, which matches on silicon.
FlashReadback GetFlashReadback(int family)
{
    switch (family) {
    case FAMILY_LPC2XXX:
        return {false, 64};
    case FAMILY_LPC17XX:
    case FAMILY_LPC13XX:
    case FAMILY_LPC11XX:
        return {false, 512};
    case FAMILY_LPC8XX:
        return {true, 0};
    default:
        return {false, 0};
    }
}
