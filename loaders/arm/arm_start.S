// SPDX-License-Identifier: GPL-2.0-or-later
/* Start-up of the ARM loader. "G 1073742592 A" enters at the first vector in ARM state;
 * the reset handler sets a stack for every processor mode (interrupts stay off), clears .bss
 * and calls loader_main in Thumb state. Stack tops come from arm_loader.ld. */
    .syntax unified
    .cpu arm7tdmi

    .equ MODE_USR_SYS, 0x1F
    .equ MODE_FIQ, 0x11
    .equ MODE_IRQ, 0x12
    .equ MODE_SVC, 0x13
    .equ MODE_ABT, 0x17
    .equ MODE_UND, 0x1B
    .equ NO_INTERRUPTS, 0xC0

    .section .vectors, "ax"
    .arm
    .global _start
_start:
    ldr pc, [pc, #24]       /* reset */
    ldr pc, [pc, #24]       /* undefined instruction */
    ldr pc, [pc, #24]       /* software interrupt */
    ldr pc, [pc, #24]       /* prefetch abort */
    ldr pc, [pc, #24]       /* data abort */
    ldr pc, [pc, #24]       /* reserved */
    ldr pc, [pc, #24]       /* IRQ */
    ldr pc, [pc, #24]       /* FIQ */
    .word reset, halt, halt, halt, halt, halt, halt, halt

    .text
    .arm
    .type reset, %function
reset:
    msr cpsr_c, #(MODE_UND | NO_INTERRUPTS)
    ldr sp, =__und_stack_top
    msr cpsr_c, #(MODE_ABT | NO_INTERRUPTS)
    ldr sp, =__abt_stack_top
    msr cpsr_c, #(MODE_FIQ | NO_INTERRUPTS)
    ldr sp, =__fiq_stack_top
    msr cpsr_c, #(MODE_IRQ | NO_INTERRUPTS)
    ldr sp, =__irq_stack_top
    msr cpsr_c, #(MODE_USR_SYS | NO_INTERRUPTS)
    ldr sp, =__sys_stack_top
    msr cpsr_c, #(MODE_SVC | NO_INTERRUPTS)
    ldr sp, =__svc_stack_top

    ldr r0, =__bss_start
    ldr r1, =__bss_end
    mov r2, #0
1:  cmp r0, r1
    strlo r2, [r0], #4
    blo 1b

    ldr r0, =loader_main
    bx r0                   /* Thumb; never returns */

    .type halt, %function
halt:                       /* unexpected exception: nothing to recover to */
    b halt
    .ltorg

/* IAP: r0 = command table, r1 = result table. The ROM's entry is Thumb code; it returns
 * through the caller's LR, so this only passes control on. */
    .thumb
    .global iap_call
    .type iap_call, %function
    .thumb_func
iap_call:
    ldr r2, =0x7FFFFFF1
    bx r2

/* To address 0 in ARM state, as after a reset. */
    .global restart_at_zero
    .type restart_at_zero, %function
    .thumb_func
restart_at_zero:
    movs r0, #0
    bx r0
    .ltorg
