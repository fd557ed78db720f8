// SPDX-License-Identifier: GPL-2.0-or-later
/* Start-up of the Cortex-M RAM loaders, Thumb-1 (Cortex-M0 instruction set), so the same code
 * runs on the Cortex-M0 of the LPC11xx and the Cortex-M3 of the LPC13xx/LPC17xx.
 * "G 268436224 T" enters at the first byte of the image. A jump does not load the stack
 * pointer from a vector table, so set it, make sure the main stack is the one in use, clear
 * .bss and call loader_main. */
    .syntax unified
    .cpu cortex-m0
    .thumb

    .section .entry, "ax"
    .global loader_entry
    .type loader_entry, %function
    .thumb_func
loader_entry:
    cpsid i
    ldr r0, =__stack_top
    msr msp, r0
    movs r1, #0
    msr control, r1
    isb
    mov sp, r0
    ldr r0, =__bss_start
    ldr r1, =__bss_end
    movs r2, #0
1:  cmp r0, r1
    bhs 2f
    str r2, [r0]
    adds r0, #4
    b 1b
2:  bl loader_main
3:  b 3b
    .ltorg
