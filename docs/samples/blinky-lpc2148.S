// SPDX-License-Identifier: GPL-2.0-or-later
@ Blinks P0.10 on an LPC2148: the sample firmware of the demo (scripts/run).
@ Build: arm-none-eabi-gcc -mcpu=arm7tdmi -nostdlib -Wl,-Ttext=0 -o blinky.elf blinky-lpc2148.S
@        arm-none-eabi-objcopy -O ihex blinky.elf blinky-lpc2148.hex
@ Register addresses: LPC214x user manual (UM10139), GPIO chapter.

        .equ IO0SET, 0xE0028004
        .equ IO0DIR, 0xE0028008
        .equ IO0CLR, 0xE002800C
        .equ LED,    1 << 10
        .equ LDR_PC, 0xE59FF018              @ ldr pc, [pc, #24]: jump through the table below

        .text
        .arm
        .global _start
_start:
        ldr     pc, [pc, #24]                @ reset
        ldr     pc, [pc, #24]                @ undefined instruction
        ldr     pc, [pc, #24]                @ software interrupt
        ldr     pc, [pc, #24]                @ prefetch abort
        ldr     pc, [pc, #24]                @ data abort
        @ The boot ROM runs user code only when the eight vector words add up to zero.
        .word   (0 - 7 * LDR_PC) & 0xFFFFFFFF
        ldr     pc, [pc, #24]                @ IRQ
        ldr     pc, [pc, #24]                @ FIQ
        .word   reset, hang, hang, hang, hang, 0, hang, hang

reset:
        ldr     r0, =IO0DIR
        ldr     r1, =LED
        str     r1, [r0]
        ldr     r2, =IO0SET
        ldr     r3, =IO0CLR
blink:
        str     r1, [r2]
        bl      pause
        str     r1, [r3]
        bl      pause
        b       blink

pause:
        ldr     r4, =200000
1:      subs    r4, r4, #1
        bne     1b
        bx      lr

hang:
        b       hang
