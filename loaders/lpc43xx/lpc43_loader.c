// SPDX-License-Identifier: GPL-2.0-or-later
/* RAM loader for the LPC43xx (Cortex-M4) and the LPC18xx (Cortex-M3). Built for the
 * Cortex-M3, so that it holds no instruction the M3 lacks; the M4 runs it as it is. The two
 * families share the memory map, the clock and reset units, the USARTs and the boot ROM.
 *
 * Started by the boot ROM: written with ISP "W 268436224 <padded size>" to 0x10000300 and
 * started with "G 268436656 T", i.e. at the reset entry 0x100004B0, 0x1B0 bytes into the
 * image. The image begins with a Cortex-M vector table (lpc43_start.S, lpc43_loader.ld):
 * word 0 the stack top 0x20001380, word 1 the reset entry 0x100004B1, words 2..6 a halt loop,
 * word 7 the checksum that makes the eight words add up to 0.
 *
 * Memory:
 *   0x10000300..            this image; then .bss, with the 16388-byte block buffer, in
 *                           local SRAM (0x10000000, 32 KiB or more)
 *   0x20001380 down         stack in AHB SRAM (the main loop, and up to 208 bytes for IAP)
 *   0x10080000..0x100801FF  boot ROM's ISP work area, untouched
 *
 * Start-up: interrupts off, stack set (a "G" does not load it from the table). The USART is
 * the one the boot ROM listened on, read from the pin functions it left in the SCU: USART3
 * when P2_3/P2_4 carry U3_TXD/U3_RXD (function 2), USART0 when P2_0/P2_1 carry U0_TXD/U0_RXD
 * (function 1), USART3 when neither does. The ROM's answer to "G" is let out on it (when its
 * clock runs); the core's base clock (BASE_M4_CLK, BASE_M3_CLK on the LPC18xx) and the
 * USART's are put on the 12 MHz IRC, a source whose rate is known whatever the ROM ran on
 * (the ROM's own ISP runs on the IRC), so the core runs at 12 MHz and IAP gets cclk 12000
 * kHz. The crystal is not used, and the flash accelerator keeps the ROM's setting, which is
 * safe at 12 MHz. PLL1 then makes 96 MHz of the IRC (integer mode, M 8, N 1, P 1, Fcco
 * 192 MHz) for the USART alone, so that it can run up to 921600 baud; a PLL1 that does not
 * lock leaves the USART on the IRC. The USART: its pins as above, 8N1, 16x oversampling,
 * divisor and fraction from common/uart_divisor.c: 52 from 96 MHz (115384.6 baud, +0.16 %),
 * or 4 and 5/8 from the IRC (12 MHz / (16 * 4 * 13/8), the same rate).
 * Then IAP 49 (init, before any other
 * IAP call) and IAP 54, whose flash configuration word gives the sectors of each bank
 * (lpc43xx_banks.c). The bank start is 0x1A000000 (bank A).
 *
 * Protocol (common/fast_session.c):
 *   FAST_BANK_A / FAST_BANK_B: bank start 0x1A000000 / 0x1B000000, FAST_ACK.
 *   FAST_BLOCK: limit = size of the selected bank (0 when it has no flash). IAP 50 prepares
 *     all sectors of that bank, IAP 51 copies 512/1024/4096 bytes (shorter blocks padded with
 *     0xFF) to bank start + offset, IAP 56 compares; status s is answered 0x60 + s.
 *   FAST_SPEED: divisor and fraction for the asked speed from the USART's clock (96 MHz, or
 *     the 12 MHz IRC without PLL1), taken when within 2 %.
 *   FAST_MARK: 1, 2, 3, 4, then FAST_ACK.
 *   FAST_END: FAST_ACK twice; once they are on the wire, a core reset through the RGU
 *     (RESET_CTRL0 CORE_RST), after which the boot ROM starts the new program.
 */
#include "../common/fast_protocol.h"
#include "../common/fast_session.h"
#include "../common/loader_params.h"
#include "../common/loader_port.h"
#include "../common/uart_16550.h"
#include "../common/uart_divisor.h"
#include "lpc43xx.h"
#include "lpc43xx_banks.h"

#define CCLK_KHZ 12000u
#define IRC_HZ 12000000u
#define PLL1_HZ (8u * IRC_HZ)
/* PLL1_CTRL: IRC in, integer mode (FBSEL), MSEL 7 (M 8), NSEL 0, PSEL 0, powered up */
#define PLL1_IRC_X8 (CLK_SEL_IRC | CLK_AUTOBLOCK | (7u << 16) | PLL1_FBSEL)
/* PLL1 locks within 100 us; at 12 MHz this bound is some 100 ms, reached only when it does
 * not lock at all. */
#define LOCK_POLLS 200000u
#define FAST_BAUD 115200u
#define OSR_16 0xF0u                    /* OSINT 15: 16 samples per bit, the reset value */

#define UART(offset) REG32(uart_base + (offset))

/* Carried like every loader's; the crystal is not needed here, since everything runs on the IRC. */
LOADER_PARAMS_DEFINE;

typedef void (*iap_entry)(uint32_t *command, uint32_t *result);
#define IAP_ENTER(command, result) (*(iap_entry *)IAP_ENTRY_POINTER)(command, result)
#include "../common/iap.h"

static uint32_t uart_base;          /* USART0_BASE or USART3_BASE: the one the ROM answered on */
static uint32_t uart_clock_hz = IRC_HZ;
static unsigned bank;               /* 0: A, 1: B */
static uint32_t bank_start;
static unsigned bank_sectors[2];



/* The boot ROM routes the pins of the USART it listens on; the other pair keeps its reset
 * function (GPIO). A chip whose pins show neither choice is taken as using USART3. */
static uint32_t usart_of_rom(void)
{
    if ((SFSP2_4 & SCU_MODE_MASK) == 2u || (SFSP2_3 & SCU_MODE_MASK) == 2u)
        return USART3_BASE;
    if ((SFSP2_1 & SCU_MODE_MASK) == 1u || (SFSP2_0 & SCU_MODE_MASK) == 1u)
        return USART0_BASE;
    return USART3_BASE;
}

static int usart_clocked(void)
{
    return uart_base == USART0_BASE ? (CLK_M4_USART0_CFG & 1u) && (CLK_APB0_USART0_CFG & 1u)
                                    : (CLK_M4_USART3_CFG & 1u) && (CLK_APB2_USART3_CFG & 1u);
}

static void clocks_on_irc(void)
{
    BASE_M4_CLK = CLK_SEL_IRC | CLK_AUTOBLOCK;
    if (uart_base == USART0_BASE) {
        BASE_UART0_CLK = CLK_SEL_IRC | CLK_AUTOBLOCK;
        CLK_M4_USART0_CFG = 1;
        CLK_APB0_USART0_CFG = 1;
    } else {
        BASE_UART3_CLK = CLK_SEL_IRC | CLK_AUTOBLOCK;
        CLK_M4_USART3_CFG = 1;
        CLK_APB2_USART3_CFG = 1;
    }
}

/* The USART's base clock from PLL1 at 96 MHz; the core stays on the IRC. */
static void usart_on_pll1(void)
{
    uint32_t polls = LOCK_POLLS;
    PLL1_CTRL = PLL1_IRC_X8;
    while (!(PLL1_STAT & PLL1_LOCK))
        if (!--polls) {
            PLL1_CTRL = PLL1_IRC_X8 | PLL1_PD;
            return;
        }
    if (uart_base == USART0_BASE)
        BASE_UART0_CLK = CLK_SEL_PLL1 | CLK_AUTOBLOCK;
    else
        BASE_UART3_CLK = CLK_SEL_PLL1 | CLK_AUTOBLOCK;
    uart_clock_hz = PLL1_HZ;
}

static void usart_setup(void)
{
    struct uart_divisor divisor;
    uart_divisor_for(uart_clock_hz, FAST_BAUD, 1, &divisor);
    if (uart_base == USART0_BASE) {
        SFSP2_0 = SCU_FUNC1;
        SFSP2_1 = SCU_FUNC1 | SCU_INPUT_BUFFER;
    } else {
        SFSP2_3 = SCU_FUNC2;
        SFSP2_4 = SCU_FUNC2 | SCU_INPUT_BUFFER;
    }
    UART(UART_IER) = 0;
    UART(UART_OSR) = OSR_16;
    uart16550_set(uart_base, &divisor, 1);
}

static void flash_identify(void)
{
    if (iap(IAP_INIT, 0, 0, 0, 0) != IAP_CMD_SUCCESS)
        return;
    if (iap(IAP_READ_PART_ID, 0, 0, 0, 0) != IAP_CMD_SUCCESS)
        return;
    bank_sectors[0] = lpc43xx_bank_sectors(iap_results[2], 0);
    bank_sectors[1] = lpc43xx_bank_sectors(iap_results[2], 1);
}

uint8_t port_read_byte(void)
{
    return uart16550_read(uart_base);
}

void port_write_byte(uint8_t byte)
{
    uart16550_write(uart_base, byte);
}

uint32_t port_uart_clock_hz(void)
{
    return uart_clock_hz;
}

int port_uart_fraction(void)
{
    return 1;
}

void port_uart_set(const struct uart_divisor *divisor)
{
    uart16550_wait_sent(uart_base);
    uart16550_set(uart_base, divisor, 1);
}

int port_supported(void)
{
    return 1;
}

uint32_t port_limit(void)
{
    return lpc43xx_bank_bytes(bank_sectors[bank]);
}

uint32_t port_write_block(uint32_t offset, uint8_t *data, uint32_t length)
{
    uint32_t size = iap_pad_block(data, length);
    uint32_t address = bank_start + offset;
    uint32_t status;

    status = iap(IAP_PREPARE, 0, bank_sectors[bank] - 1u, bank, 0);
    if (status)
        return status;
    status = iap(IAP_COPY_RAM_TO_FLASH, address, (uint32_t)data, size, CCLK_KHZ);
    if (status)
        return status;
    return iap(IAP_COMPARE, address, (uint32_t)data, size, 0);
}

void port_read_mark(uint8_t mark[4])
{
    unsigned i;
    for (i = 0; i < 4; i++)
        mark[i] = (uint8_t)(i + 1);
}

int port_select_bank(uint8_t command_byte)
{
    bank = command_byte == FAST_BANK_B ? 1u : 0u;
    bank_start = bank ? FLASH_BANK_B : FLASH_BANK_A;
    return 1;
}

/* The banks have addresses of their own, away from the shadow area at 0. */
uintptr_t port_flash_view(void)
{
    return bank_start;
}

void port_flash_view_end(void)
{
}

void port_restart(void)
{
    uart16550_wait_sent(uart_base);
    RESET_CTRL0 = CORE_RST;
    for (;;)
        ;
}

void loader_main(void) __attribute__((noreturn));
void loader_main(void)
{
    uart_base = usart_of_rom();
    /* The ROM's answer to "G" leaves the wire before the clocks change; with the USART's clock
     * off its registers cannot be read, and the ROM did not talk on it anyway. */
    if (usart_clocked())
        uart16550_wait_sent(uart_base);
    clocks_on_irc();
    usart_on_pll1();
    usart_setup();
    flash_identify();
    port_select_bank(FAST_BANK_A);
    for (;;)
        fast_serve_command(port_read_byte());
}
