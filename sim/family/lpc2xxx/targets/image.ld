/* SPDX-License-Identifier: GPL-2.0-or-later */
/* One loadable block at LOAD_ADDR, entry first, zeroed data included. */
ENTRY(_start)
SECTIONS
{
    . = LOAD_ADDR;
    .image : {
        KEEP(*(.start))
        *(.text .text.*)
        *(.glue_7 .glue_7t .vfp11_veneer .v4_bx)
        *(.rodata .rodata.*)
        *(.data .data.*)
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
    }
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
