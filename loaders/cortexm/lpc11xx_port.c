// SPDX-License-Identifier: GPL-2.0-or-later
/* LPC111x/LPC11Cxx and LPC1313/1343 port of the Cortex-M loader (UM10398, UM10375).
 *
 * Clocks: everything from the 12 MHz internal RC oscillator, on which the boot ROM's own ISP
 * runs, so the board's crystal does not matter (a board may well have none). The system PLL
 * takes the IRC to 48 MHz (M 4, P 2, Fcco 192 MHz) as the main clock; the AHB divider 4 keeps
 * the core at 12 MHz, so IAP gets cclk 12000 kHz and the flash needs no extra wait state
 * (FLASHCFG keeps the ROM's setting), while the UART clock divider 1 gives the UART 48 MHz:
 * fast enough for 921600 baud (divisor 3 and fraction 1/12, +0.16 %) and 115200 from divisor
 * 26 (+0.16 %). A PLL that does not lock leaves the main clock on the IRC and the UART at
 * 12 MHz (115200 and 230400 only). UART on PIO1_6 (RXD) and PIO1_7 (TXD), function 1 in
 * IOCON; its clock and IOCON's switched on in SYSAHBCLKCTRL. SYSMEMREMAP 2 puts the user
 * flash at 0 (the ROM's ISP runs with MAP 0, the boot ROM there). FAST_END resets the whole chip.
 */
#include "cortexm_port.h"

#define REG32(address) (*(volatile uint32_t *)(address))
#define SYSMEMREMAP REG32(0x40048000u)
#define SYSPLLCTRL REG32(0x40048008u)
#define SYSPLLSTAT REG32(0x4004800Cu)
#define SYSPLLCLKSEL REG32(0x40048040u)
#define SYSPLLCLKUEN REG32(0x40048044u)
#define MAINCLKSEL REG32(0x40048070u)
#define MAINCLKUEN REG32(0x40048074u)
#define SYSAHBCLKDIV REG32(0x40048078u)
#define SYSAHBCLKCTRL REG32(0x40048080u)
#define UARTCLKDIV REG32(0x40048098u)
#define IOCON_PIO1_6 REG32(0x400440A4u)
#define IOCON_PIO1_7 REG32(0x400440A8u)
#define PDRUNCFG REG32(0x40048238u)

#define AHBCLK_UART (1u << 12)
#define AHBCLK_IOCON (1u << 16)
#define IOCON_FUNC_MASK 7u
#define IOCON_FUNC_UART 1u
#define IRC_KHZ 12000u
#define PDRUNCFG_SYSPLL (1u << 7)
#define SYSPLL_X4_P2 0x23u        /* MSEL 3 (M 4), PSEL 1 (P 2) */
#define PLL_KHZ (4u * IRC_KHZ)
#define AHB_DIVIDER 4u            /* PLL_KHZ / 4: the core stays at the IRC's 12 MHz */
#define MAP_USER_FLASH 2u
#define MAIN_IRC 0u
#define MAIN_PLL_OUT 3u
/* The PLL locks within 100 us; at 12 MHz this bound is some 100 ms, reached only when it
 * does not lock at all. */
#define LOCK_POLLS 200000u

const uint32_t family_uart_base = 0x40008000u;

const struct cortexm_part *family_find_part(uint32_t id)
{
    return lpc11xx_find_part(id);
}

void family_map_flash_at_zero(void)
{
    SYSMEMREMAP = MAP_USER_FLASH;
}

static void main_clock(uint32_t source)
{
    MAINCLKSEL = source;
    MAINCLKUEN = 0;
    MAINCLKUEN = 1;
}

/* The system PLL from the IRC; 0 when it does not lock (it is then switched off again). */
static int pll_from_irc(void)
{
    uint32_t polls = LOCK_POLLS;
    SYSPLLCLKSEL = 0; /* IRC */
    SYSPLLCLKUEN = 0;
    SYSPLLCLKUEN = 1;
    SYSPLLCTRL = SYSPLL_X4_P2;
    PDRUNCFG &= ~PDRUNCFG_SYSPLL;
    while (!(SYSPLLSTAT & 1u))
        if (!--polls) {
            PDRUNCFG |= PDRUNCFG_SYSPLL;
            return 0;
        }
    return 1;
}

uint32_t family_clock_setup(uint32_t crystal_khz, uint32_t *cclk_khz)
{
    (void)crystal_khz;
    main_clock(MAIN_IRC);
    SYSAHBCLKDIV = 1;
    SYSAHBCLKCTRL |= AHBCLK_UART | AHBCLK_IOCON;
    IOCON_PIO1_6 = (IOCON_PIO1_6 & ~IOCON_FUNC_MASK) | IOCON_FUNC_UART;
    IOCON_PIO1_7 = (IOCON_PIO1_7 & ~IOCON_FUNC_MASK) | IOCON_FUNC_UART;
    UARTCLKDIV = 1;
    *cclk_khz = IRC_KHZ;
    if (!pll_from_irc())
        return IRC_KHZ * 1000u;
    /* Divider first, so the core never runs faster than the IRC. */
    SYSAHBCLKDIV = AHB_DIVIDER;
    main_clock(MAIN_PLL_OUT);
    return PLL_KHZ * 1000u;
}
