// SPDX-License-Identifier: GPL-2.0-or-later
@ ARM7TDMI entry for the test programs: own stack, main in Thumb state, then the ARM-state
@ jump to 0 that hands the chip back to its boot ROM.
    .syntax unified
    .section .start, "ax"
    .arm
    .global _start
_start:
    ldr     sp, =0x40002000
    ldr     r0, =main
    mov     lr, pc
    bx      r0
    mov     r0, #0
    bx      r0

@ void iap_call(uint32_t *command, uint32_t *result): the ROM entry is Thumb code at 0x7FFFFFF0.
    .text
    .arm
    .global iap_call
    .type   iap_call, %function
iap_call:
    stmfd   sp!, {r4, lr}
    ldr     r12, =0x7FFFFFF1
    mov     lr, pc
    bx      r12
    ldmfd   sp!, {r4, lr}
    bx      lr
    .ltorg
