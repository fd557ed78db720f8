// SPDX-License-Identifier: GPL-2.0-or-later
/* LPC43xx/LPC18xx registers the LPC43xx/18xx loader touches (UM10503, UM10430). The LPC18xx has the
 * same map with M3 in place of M4 in the names (BASE_M3_CLK, CLK_M3_USARTn). */
#ifndef LOADER_LPC43XX_H
#define LOADER_LPC43XX_H
#include <stdint.h>

#define REG32(address) (*(volatile uint32_t *)(address))

/* Clock generation unit: base clocks; CLK_SEL in bits 28:24, AUTOBLOCK bit 11 */
#define BASE_M4_CLK REG32(0x4005006Cu)
#define BASE_UART0_CLK REG32(0x4005009Cu)
#define BASE_UART3_CLK REG32(0x400500A8u)
#define CLK_SEL_IRC (0x01u << 24)
#define CLK_SEL_PLL1 (0x09u << 24)
#define CLK_AUTOBLOCK (1u << 11)

/* PLL1: PD bit 0, FBSEL bit 6, NSEL 13:12, MSEL 23:16, CLK_SEL 28:24; STAT LOCK bit 0 */
#define PLL1_STAT REG32(0x40050040u)
#define PLL1_CTRL REG32(0x40050044u)
#define PLL1_PD (1u << 0)
#define PLL1_FBSEL (1u << 6)
#define PLL1_LOCK (1u << 0)

/* Clock control units: branch clocks of the USARTs (RUN bit 0) */
#define CLK_M4_USART0_CFG REG32(0x40051508u)
#define CLK_M4_USART3_CFG REG32(0x40051610u)
#define CLK_APB0_USART0_CFG REG32(0x40052500u)
#define CLK_APB2_USART3_CFG REG32(0x40052200u)

/* System control unit: pin functions. MODE 2:0, EPUN bit 4 (1 = no pull-up), EZI bit 6 input */
#define SFSP2_0 REG32(0x40086100u)  /* U0_TXD is function 1 */
#define SFSP2_1 REG32(0x40086104u)  /* U0_RXD is function 1 */
#define SFSP2_3 REG32(0x4008610Cu)  /* U3_TXD is function 2 */
#define SFSP2_4 REG32(0x40086110u)  /* U3_RXD is function 2 */
#define SCU_MODE_MASK 7u
#define SCU_FUNC1 1u
#define SCU_FUNC2 2u
#define SCU_INPUT_BUFFER (1u << 6)

/* USART0 and USART3: 16550 layout at these offsets from their bases */
#define USART0_BASE 0x40081000u
#define USART3_BASE 0x400C2000u
/* USART registers: common/uart_16550.h, and the oversampling register the USARTs add */
#define UART_OSR 0x2Cu


/* Reset generation unit */
#define RESET_CTRL0 REG32(0x40053100u)
#define CORE_RST (1u << 0)

/* Boot ROM: pointer to the IAP entry */
#define IAP_ENTRY_POINTER 0x10400100u

#define FLASH_BANK_A 0x1A000000u
#define FLASH_BANK_B 0x1B000000u

#endif
