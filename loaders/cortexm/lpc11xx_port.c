/* LPC111x/LPC11Cxx and LPC1313/1343 port of the Cortex-M loader (UM10398, UM10375).
 *
 * Clocks: everything on the 12 MHz internal RC oscillator, on which the boot ROM's own ISP
 * runs, so the board's crystal does not matter (a board may well have none): main clock =
 * IRC (MAINCLKSEL 0, taken over through MAINCLKUEN), AHB divider 1, UART clock divider 1;
 * cclk 12000 kHz for IAP. At 12 MHz the flash needs no extra wait state, so FLASHCFG keeps
 * the ROM's setting. UART on PIO1_6 (RXD) and PIO1_7 (TXD), function 1 in IOCON; its clock
 * and IOCON's switched on in SYSAHBCLKCTRL. UART: 12 MHz / (16 * 4 * 13/8) = 115384.6 baud
 * (+0.16 %; the IRC itself is within 1 %). FAST_END resets the whole chip.
 */
#include "cortexm_port.h"

#define REG32(address) (*(volatile uint32_t *)(address))
#define MAINCLKSEL REG32(0x40048070u)
#define MAINCLKUEN REG32(0x40048074u)
#define SYSAHBCLKDIV REG32(0x40048078u)
#define SYSAHBCLKCTRL REG32(0x40048080u)
#define UARTCLKDIV REG32(0x40048098u)
#define IOCON_PIO1_6 REG32(0x400440A4u)
#define IOCON_PIO1_7 REG32(0x400440A8u)

#define AHBCLK_UART (1u << 12)
#define AHBCLK_IOCON (1u << 16)
#define IOCON_FUNC_MASK 7u
#define IOCON_FUNC_UART 1u
#define IRC_KHZ 12000u

const uint32_t family_uart_base = 0x40008000u;

const struct cortexm_part *family_find_part(uint32_t id)
{
    return lpc11xx_find_part(id);
}

uint32_t family_clock_setup(uint32_t crystal_khz, uint32_t *cclk_khz)
{
    (void)crystal_khz;
    MAINCLKSEL = 0; /* IRC */
    MAINCLKUEN = 0;
    MAINCLKUEN = 1;
    SYSAHBCLKDIV = 1;
    SYSAHBCLKCTRL |= AHBCLK_UART | AHBCLK_IOCON;
    IOCON_PIO1_6 = (IOCON_PIO1_6 & ~IOCON_FUNC_MASK) | IOCON_FUNC_UART;
    IOCON_PIO1_7 = (IOCON_PIO1_7 & ~IOCON_FUNC_MASK) | IOCON_FUNC_UART;
    UARTCLKDIV = 1;
    *cclk_khz = IRC_KHZ;
    return IRC_KHZ * 1000u;
}
