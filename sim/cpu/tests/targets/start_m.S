// SPDX-License-Identifier: GPL-2.0-or-later
@ Cortex-M entry for the test programs that keep the stack the boot ROM left them.
    .syntax unified
    .thumb
    .section .start, "ax"
    .global _start
    .thumb_func
_start:
    bl      main
1:  b       1b
