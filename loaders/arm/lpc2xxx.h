// SPDX-License-Identifier: GPL-2.0-or-later
/* LPC2xxx registers the ARM loader touches (UM10139/UM10114 for LPC21xx/22xx, UM10237 for
 * LPC23xx/24xx). Where the two sub-families differ the name says which one has it. */
#ifndef LOADER_LPC2XXX_H
#define LOADER_LPC2XXX_H
#include <stdint.h>

#define REG32(address) (*(volatile uint32_t *)(address))

/* System control block */
#define MAMCR REG32(0xE01FC000u)
#define MAMTIM REG32(0xE01FC004u)
#define MEMMAP REG32(0xE01FC040u)      /* 0 boot loader, 1 user flash, 2 user RAM */
#define PLLCON REG32(0xE01FC080u)      /* bit 0 enable, bit 1 connect */
#define PLLCFG REG32(0xE01FC084u)
#define PLLSTAT REG32(0xE01FC088u)
#define PLLFEED REG32(0xE01FC08Cu)
#define VPBDIV REG32(0xE01FC100u)      /* LPC21xx/22xx */
#define CCLKCFG REG32(0xE01FC104u)     /* LPC23xx/24xx */
#define CLKSRCSEL REG32(0xE01FC10Cu)   /* LPC23xx/24xx */
#define SCS REG32(0xE01FC1A0u)         /* LPC23xx/24xx */
#define PCLKSEL0 REG32(0xE01FC1A8u)    /* LPC23xx/24xx */

#define PLLSTAT_PLLC_21 (1u << 9)
#define PLLSTAT_PLOCK_21 (1u << 10)
#define PLLSTAT_PLLC_23 (1u << 25)
#define PLLSTAT_PLOCK_23 (1u << 26)
#define SCS_OSCEN (1u << 5)
#define SCS_OSCSTAT (1u << 6)

/* Pin connect block */
#define PINSEL0 REG32(0xE002C000u)
#define PINSEL2_22 REG32(0xE002C014u)  /* LPC22xx bus pins */

/* UART0 */
#define UART0_BASE 0xE000C000u      /* 16550-style, common/uart_16550.h */
#define U0IER REG32(0xE000C004u)
#define U0FCR REG32(0xE000C008u)
#define U0LCR REG32(0xE000C00Cu)
#define U0FDR REG32(0xE000C028u)       /* LPC2103, LPC213x/214x, LPC23xx/24xx only */


/* External memory controller, LPC22xx */
#define BCFG0 REG32(0xFFE00000u)

/* Boot ROM */
#define IAP_ENTRY 0x7FFFFFF1u          /* Thumb code */
#define TEST_MARK_ADDRESS 0x7FFFFFECu  /* 4 bytes */

#endif
