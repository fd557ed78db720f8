// SPDX-License-Identifier: GPL-2.0-or-later
/* Start-up of the LPC43xx/18xx loader. The vector table itself is built in lpc43_loader.ld, which
 * knows the final addresses and so can fill in the checksum word. */
    .syntax unified
    .cpu cortex-m3
    .thumb

/* "G 268436656 T" enters here. A jump does not load the stack pointer from the vector table,
 * so set it, and make sure the main stack is the one in use. Should the ROM have left thread
 * mode unprivileged, the MSR writes do nothing and the MOV still gives the stack in use. */
    .section .reset_entry, "ax"
    .global reset_entry
    .type reset_entry, %function
    .thumb_func
reset_entry:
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
    str r2, [r0], #4
    b 1b
2:  bl loader_main
    .ltorg

/* NMI and the fault vectors: nothing to recover to. */
    .section .halt, "ax"
    .global halt
    .type halt, %function
    .thumb_func
halt:
    b halt
