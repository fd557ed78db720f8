// SPDX-License-Identifier: GPL-2.0-or-later
/* Pieces of the ARM loader that its files share. */
#ifndef LOADER_ARM_LOADER_H
#define LOADER_ARM_LOADER_H
#include <stdint.h>

/* arm_start.S */
void iap_call(uint32_t *command, uint32_t *result);
void restart_at_zero(void) __attribute__((noreturn));

struct lpc2xxx_clock_plan;
struct uart_divisor;

/* arm_clock.c: kind is an enum lpc2xxx_kind. Setup returns 0 when the crystal does not start
 * (the core is then left on the internal RC oscillator, and the part is not served). */
int clock_and_uart_setup(unsigned kind, const struct lpc2xxx_clock_plan *plan);
void clock_and_uart_restore(unsigned kind);
void uart_wait_sent(void);
void uart_set_speed(unsigned kind, const struct uart_divisor *divisor);
int uart_has_fraction(unsigned kind);

/* arm_flash.c */
uint32_t iap_read_part_id(uint32_t *part_id);
uint32_t onchip_write(uint32_t offset, uint8_t *data, uint32_t length, unsigned sectors,
                      uint32_t cclk_khz);
uint32_t external_setup(void);   /* bus set up, flash identified and erased: its bytes, or 0 */
uint32_t external_write(uint32_t offset, const uint8_t *data, uint32_t length);
void external_restore(void);
#define EXTERNAL_FLASH_BASE 0x80000000u  /* EMC bank 0 */

#endif
