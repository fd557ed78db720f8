/* SPDX-License-Identifier: GPL-2.0-or-later */
/* Cortex-M RAM loaders (LPC17xx, LPC11xx/13xx): linked to run where ISP "W" puts them.
 * Each loader's own script sets __ram_top, the end of the least RAM at 0x10000000 among the
 * parts it serves (8 KiB: 0x10002000, 16 KiB: 0x10004000), and includes this one:
 *   0x10000000..0x100002FF       boot ROM's ISP variables (0x118..0x1FF on the LPC17xx,
 *                                0x17C..0x25B on the LPC11xx/13xx), untouched
 *   0x10000300..                 image, then .bss with the block buffer (8196 bytes on the
 *                                LPC17xx, 4100 on the LPC11xx/13xx)
 *   ..__ram_top - 0x120          stack, growing down; IAP takes up to 128 bytes of it
 *   __ram_top - 0x120..- 0x21    the ROM's ISP stack (256 bytes), untouched
 *   __ram_top - 0x20..- 1        IAP's own 32 bytes at the top of RAM, untouched */
ENTRY(loader_entry)
__image_start = 0x10000300;
__stack_top = __ram_top - 0x120;
/* The deepest call chain needs 248 bytes (gcc -fstack-usage: loader_main, fast_serve_command,
 * port_write_block, iap, and the 128 bytes IAP takes); 480 keeps almost twice that. */
__stack_bytes = 480;

MEMORY
{
    ram (rwx) : ORIGIN = 0x10000300, LENGTH = 0x8000 - 0x300   /* bounded by the ASSERT below */
}

SECTIONS
{
    .text : {
        KEEP(*(.entry))
        . = ALIGN(4);
        KEEP(*(.params))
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

ASSERT(loader_entry == __image_start, "the loader must begin with its entry")
ASSERT(__bss_end + __stack_bytes <= __stack_top, "loader .bss runs into its stack")

