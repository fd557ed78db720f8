/* SPDX-License-Identifier: GPL-2.0-or-later */
/* LPC43xx/18xx loader: linked to run where ISP "W" puts it; no relocation. */
ENTRY(reset_entry)
__image_start = 0x10000300;

MEMORY
{
    ram (rwx) : ORIGIN = 0x10000300, LENGTH = 0x8000 - 0x300   /* local SRAM, 32 KiB parts */
}

__stack_top = 0x20001380;            /* AHB SRAM */
__stack_bytes = __stack_top - 0x20000000;   /* may grow to the start of the AHB SRAM */
RESET_OFFSET = 0x1B0;                /* "G 268436656 T" = 0x10000300 + 0x1B0 */
HALT_VECTOR = ABSOLUTE(halt) | 1;    /* Thumb bit, whether or not ld already carries it */

SECTIONS
{
    .vectors : {
        LONG(__stack_top)
        LONG(ORIGIN(ram) + RESET_OFFSET + 1)        /* reset entry, Thumb */
        LONG(HALT_VECTOR) LONG(HALT_VECTOR) LONG(HALT_VECTOR) LONG(HALT_VECTOR) LONG(HALT_VECTOR)
        /* The eight words add up to 0, as the boot ROM checks it. */
        LONG(0 - (__stack_top + (ORIGIN(ram) + RESET_OFFSET + 1) + 5 * HALT_VECTOR))
        KEEP(*(.halt))
        . = ALIGN(4);
        KEEP(*(.params))
        . = RESET_OFFSET;
        KEEP(*(.reset_entry))
        *(.text .text.*)
        *(.rodata .rodata.*)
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

ASSERT(reset_entry == ORIGIN(ram) + RESET_OFFSET, "LPC43xx/18xx loader reset entry must be at 0x100004B0")
ASSERT(__image_end - ORIGIN(ram) <= 4860, "LPC43xx/18xx loader larger than the 4860 bytes sent")
