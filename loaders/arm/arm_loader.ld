/* SPDX-License-Identifier: GPL-2.0-or-later */
/* ARM loader: linked to run where ISP "W" puts it; no relocation. */
ENTRY(_start)
__image_start = 0x40000300;

MEMORY
{
    /* 0x40000300 .. 0x40003EE0: image, .bss with the 8 KiB block buffer, stacks; on the 16 KiB
     * parts the ROM's ISP stack (256 bytes) and IAP's top 32 bytes above it stay untouched. */
    ram (rwx) : ORIGIN = 0x40000300, LENGTH = 0x40003EE0 - 0x40000300
}

/* The loader runs in SVC mode with interrupts off; the other modes are entered only by an
 * exception, whose handler spins without touching its stack. Each keeps 8 bytes so that its
 * stack pointer is valid and aligned, no more: the RAM goes to the block buffers. */
__stack_top = ORIGIN(ram) + LENGTH(ram);
__svc_stack_top = __stack_top;
__irq_stack_top = __svc_stack_top - 1024;
__fiq_stack_top = __irq_stack_top - 8;
__abt_stack_top = __fiq_stack_top - 8;
__und_stack_top = __abt_stack_top - 8;
__sys_stack_top = __und_stack_top - 8;
__stack_bottom = __sys_stack_top - 8;
__stack_bytes = __stack_top - __stack_bottom;

SECTIONS
{
    .text : {
        KEEP(*(.vectors))
        KEEP(*(.params))
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        . = ALIGN(4);
    } > ram

    .data : {
        *(.data .data.*)
        . = ALIGN(4);
    } > ram
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > ram

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note* .ARM.attributes) }
}

ASSERT(__bss_end <= __stack_bottom, "ARM loader .bss runs into its stacks")
ASSERT(_start == 0x40000300, "ARM loader must begin with its vector table")
