// SPDX-License-Identifier: GPL-2.0-or-later
@ Cortex-M4 entry for the test programs: stack in AHB SRAM, then main.
    .syntax unified
    .thumb
    .section .start, "ax"
    .global _start
    .thumb_func
_start:
    ldr     sp, =0x20001000
    bl      main
1:  b       1b
    .ltorg
