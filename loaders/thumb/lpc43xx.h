/* LPC43xx registers the Thumb loader touches (UM10503). */
#ifndef LOADER_LPC43XX_H
#define LOADER_LPC43XX_H
#include <stdint.h>

#define REG32(address) (*(volatile uint32_t *)(address))

/* Clock generation unit: base clocks; CLK_SEL in bits 28:24, AUTOBLOCK bit 11 */
#define BASE_M4_CLK REG32(0x4005006Cu)
#define BASE_USART3_CLK REG32(0x400500A8u)
#define CLK_SEL_IRC (0x01u << 24)
#define CLK_AUTOBLOCK (1u << 11)

/* Clock control units: branch clocks of USART3 (RUN bit 0) */
#define CLK_M4_USART3_CFG REG32(0x40051610u)
#define CLK_APB2_USART3_CFG REG32(0x40052200u)

/* System control unit: pin functions. MODE 2:0, EPUN bit 4 (1 = no pull-up), EZI bit 6 input */
#define SFSP2_3 REG32(0x4008610Cu)  /* U3_TXD is function 2 */
#define SFSP2_4 REG32(0x40086110u)  /* U3_RXD is function 2 */
#define SCU_INPUT_BUFFER (1u << 6)

/* USART3 */
#define U3RBR REG32(0x400C2000u)
#define U3THR REG32(0x400C2000u)
#define U3DLL REG32(0x400C2000u)
#define U3DLM REG32(0x400C2004u)
#define U3IER REG32(0x400C2004u)
#define U3FCR REG32(0x400C2008u)
#define U3LCR REG32(0x400C200Cu)
#define U3LSR REG32(0x400C2014u)
#define U3FDR REG32(0x400C2028u)
#define U3OSR REG32(0x400C202Cu)

#define LSR_RDR (1u << 0)
#define LSR_THRE (1u << 5)
#define LSR_TEMT (1u << 6)

/* Reset generation unit */
#define RESET_CTRL0 REG32(0x40053100u)
#define CORE_RST (1u << 0)

/* Boot ROM: pointer to the IAP entry */
#define IAP_ENTRY_POINTER 0x10400100u

#define FLASH_BANK_A 0x1A000000u
#define FLASH_BANK_B 0x1B000000u

#endif
