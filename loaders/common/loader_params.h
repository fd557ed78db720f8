// SPDX-License-Identifier: GPL-2.0-or-later
/* The parameter block of a RAM loader: a few words at a fixed place in the image (the symbol
 * loader_params; the generated array header gives its offset) that the host fills in before
 * it writes the loader into RAM. The image carries the defaults below, so a loader that was
 * not patched behaves as with a 12 MHz crystal.
 *
 *   word 0  LOADER_PARAMS_MAGIC, so the host can tell that the offset is right
 *   word 1  the board's crystal in kHz, as announced to the boot ROM at synchronisation */
#ifndef LOADER_PARAMS_H
#define LOADER_PARAMS_H
#include <stdint.h>

#define LOADER_PARAMS_MAGIC 0x4C415458u /* "XTAL" in memory order */
#define LOADER_DEFAULT_CRYSTAL_KHZ 12000u

struct loader_params {
    uint32_t magic;
    uint32_t crystal_khz;
};

/* Defined once per loader, in section .params, which its linker script keeps in the image.
 * Read through the volatile view, or the compiler would fold the defaults in. */
extern volatile const struct loader_params loader_params;

#define LOADER_PARAMS_DEFINE                                                                   \
    volatile const struct loader_params loader_params                                          \
        __attribute__((section(".params"), used)) = {LOADER_PARAMS_MAGIC,                      \
                                                     LOADER_DEFAULT_CRYSTAL_KHZ}

#endif
