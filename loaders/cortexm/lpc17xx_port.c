// SPDX-License-Identifier: GPL-2.0-or-later
/* LPC175x/176x port of the Cortex-M loader (UM10360).
 *
 * Clocks (lpc17xx_clock_plan.c for the crystal): main oscillator through PLL0 to the highest
 * cclk up to 96 MHz (12 MHz: M 12, N 1, Fcco 288 MHz, CCLKCFG 2 -> 96 MHz), flash accesses
 * set to one clock per started 20 MHz (FLASHCFG's FLASHTIM only, written before the clock
 * rises), UART0 pclk
 * = cclk (PCLKSEL0[7:6] = 01). The PLL is changed in the order UM10360 gives: disconnect and
 * switch off (each fed), oscillator and source, configure, switch on, divider, lock, connect;
 * PCLKSEL0 is written while PLL0 is off (errata ES_LPC176x PCLKSELx.1).
 * UART0 on P0.2 (TXD0) and P0.3 (RXD0). MEMMAP 1 puts the user flash at 0 (the ROM leaves
 * MEMMAP 0, part of the boot ROM at 0). A crystal that does not start leaves the core on the
 * internal RC oscillator and the part not served. FAST_END resets the whole chip, so nothing
 * is put back.
 *
 * Receive ring (FAST_WINDOW): GPDMA channel 0 takes UART0's receive request (request line 9
 * with DMAREQSEL at its reset value, UM10360 Table 543/Table 545) with the FIFOs in DMA mode
 * (UART0_FCR bit 3, trigger level 1 byte) and writes the bytes into a ring of eight linked
 * list items of 4080 bytes in the 32 KiB of AHB SRAM from 0x2007C000 (the GPDMA does not reach
 * the local SRAM the loader runs in; UM10360 2.3/Fig 2), the items behind the ring. It reads
 * the ring up to the channel's current destination address (DMACC0DestAddr, "the current
 * destination address", UM10360 Table 553). Nothing in the CPU runs for it, so bytes keep
 * coming while IAP holds the core and the flash (UM10360 32.3.2.6).
 */
#include "cortexm_port.h"
#include "lpc17xx_clock_plan.h"

#define REG32(address) (*(volatile uint32_t *)(address))
#define FLASHCFG REG32(0x400FC000u)
#define PLL0CON REG32(0x400FC080u)
#define PLL0CFG REG32(0x400FC084u)
#define PLL0STAT REG32(0x400FC088u)
#define PLL0FEED REG32(0x400FC08Cu)
#define CCLKCFG REG32(0x400FC104u)
#define CLKSRCSEL REG32(0x400FC10Cu)
#define SCS REG32(0x400FC1A0u)
#define PCLKSEL0 REG32(0x400FC1A8u)
#define PINSEL0 REG32(0x4002C000u)
#define MEMMAP REG32(0x400FC040u)

#define PLL0STAT_PLLC (1u << 25)
#define PLL0STAT_PLOCK (1u << 26)
#define SCS_OSCRANGE (1u << 4)
#define SCS_OSCEN (1u << 5)
#define SCS_OSCSTAT (1u << 6)
#define FLASHCFG_FLASHTIM_SHIFT 12
#define FLASHCFG_FLASHTIM_MASK (0xFu << FLASHCFG_FLASHTIM_SHIFT)
#define PCLKSEL0_UART0_MASK (3u << 6)
#define PCLKSEL0_UART0_CCLK (1u << 6)
#define PINSEL0_UART0_MASK 0x000000F0u  /* P0.2, P0.3 */
#define PINSEL0_UART0 0x00000050u
#define MEMMAP_USER_FLASH 1u
/* A crystal starts within a few ms; at the ROM's 14.7 MHz these bounds are a few hundred ms,
 * reached only when nothing oscillates or the PLL cannot lock. */
#define OSCILLATOR_POLLS 1000000u
#define LOCK_POLLS 1000000u

const uint32_t family_uart_base = 0x4000C000u;

#if FAST_WINDOW
#define PCONP REG32(0x400FC0C4u)
#define PCONP_PCGPDMA (1u << 29)
#define GPDMA_INTTCCLEAR REG32(0x50004008u)
#define GPDMA_INTERRCLR REG32(0x50004010u)
#define GPDMA_CONFIG REG32(0x50004030u)
#define GPDMA_SRCADDR0 REG32(0x50004100u)
#define GPDMA_DESTADDR0 REG32(0x50004104u)
#define GPDMA_LLI0 REG32(0x50004108u)
#define GPDMA_CONTROL0 REG32(0x5000410Cu)
#define GPDMA_CONFIG0 REG32(0x50004110u)
#define UART0_FCR REG32(0x4000C008u)
#define UART0_FCR_DMA 0x0Fu /* FIFOs on and emptied, DMA mode, trigger level 1 byte */
#define RING_BASE 0x2007C000u
#define RING_ITEM_BYTES 4080u /* within the 12-bit transfer size */
/* Eight items: 32640 bytes, the items behind them up to the end of the 32 KiB of AHB SRAM.
 * The ring holds FAST_WINDOW_BLOCKS whole frames unread, which a host that sends that many
 * blocks ahead may bring in before the loader reads the first; the parts with 16 KiB of AHB SRAM
 * have no room for that and are read as they are. */
#define RING_ITEMS 8u
#define RING_BYTES (RING_ITEM_BYTES * RING_ITEMS)
#define RING_KIB 32u
typedef char ring_holds_the_window[RING_BYTES >= FAST_WINDOW_BLOCKS * (FAST_LZ4_BUFFER_BYTES + 16u) ? 1 : -1];
/* Bytes, destination incremented, source fixed (UM10360 Table 555). */
#define RING_CONTROL (RING_ITEM_BYTES | (1u << 27))
/* Enabled, source UART0 Rx (9), peripheral to memory under DMA flow control (Table 556). */
#define RING_CONFIG (1u | (9u << 1) | (2u << 11))

struct dma_item {
    uint32_t source, destination, next, control;
};
#define RING ((volatile uint8_t *)RING_BASE)
#define RING_LIST ((volatile struct dma_item *)(RING_BASE + RING_BYTES))

static uint32_t ring_read, ring_seen;

int family_receive_start(const struct cortexm_part *part)
{
    unsigned i;
    if (lpc17xx_ahb_sram_kib(part) < RING_KIB)
        return 0;
    PCONP |= PCONP_PCGPDMA;
    GPDMA_CONFIG0 = 0;
    GPDMA_CONFIG = 1;
    GPDMA_INTTCCLEAR = 0xFFu;
    GPDMA_INTERRCLR = 0xFFu;
    for (i = 0; i < RING_ITEMS; i++) {
        RING_LIST[i].source = family_uart_base;
        RING_LIST[i].destination = RING_BASE + i * RING_ITEM_BYTES;
        RING_LIST[i].next = (uint32_t)&RING_LIST[(i + 1u) % RING_ITEMS];
        RING_LIST[i].control = RING_CONTROL;
    }
    GPDMA_SRCADDR0 = family_uart_base;
    GPDMA_DESTADDR0 = RING_BASE;
    GPDMA_LLI0 = (uint32_t)&RING_LIST[1];
    GPDMA_CONTROL0 = RING_CONTROL;
    UART0_FCR = UART0_FCR_DMA;
    ring_read = 0;
    ring_seen = 0;
    GPDMA_CONFIG0 = RING_CONFIG;
    return 1;
}

uint8_t family_receive_byte(void)
{
    uint8_t byte;
    while (ring_read == ring_seen) {
        uint32_t at = GPDMA_DESTADDR0 - RING_BASE;
        ring_seen = at >= RING_BYTES ? 0u : at; /* the end of the last item is the ring's start */
    }
    byte = RING[ring_read];
    if (++ring_read == RING_BYTES)
        ring_read = 0;
    return byte;
}
#endif

const struct cortexm_part *family_find_part(uint32_t id)
{
    return lpc17xx_find_part(id);
}

void family_map_flash_at_zero(void)
{
    MEMMAP = MEMMAP_USER_FLASH;
}

static void pll_feed(void)
{
    PLL0FEED = 0xAA;
    PLL0FEED = 0x55;
}

static int wait_for(volatile uint32_t *reg, uint32_t bit, uint32_t polls)
{
    while (!(*reg & bit))
        if (!--polls)
            return 0;
    return 1;
}

uint32_t family_clock_setup(uint32_t crystal_khz, uint32_t *cclk_khz)
{
    struct lpc17xx_clock_plan plan;
    if (!lpc17xx_clock_plan(crystal_khz, &plan))
        return 0;

    if (PLL0STAT & PLL0STAT_PLLC) {
        PLL0CON = 1;
        pll_feed();
    }
    PLL0CON = 0;
    pll_feed();
    /* Before PLL0 is enabled and connected, or the write may not take (ES_LPC176x PCLKSELx.1). */
    PCLKSEL0 = (PCLKSEL0 & ~PCLKSEL0_UART0_MASK) | PCLKSEL0_UART0_CCLK;
    SCS = (SCS & ~SCS_OSCRANGE) | (plan.oscrange ? SCS_OSCRANGE : 0u);
    SCS |= SCS_OSCEN;
    if (!wait_for(&SCS, SCS_OSCSTAT, OSCILLATOR_POLLS))
        return 0;
    CLKSRCSEL = 1; /* main oscillator */
    /* Bits 11:0 must be written back as read (UM10360 Table 49). */
    FLASHCFG = (FLASHCFG & ~FLASHCFG_FLASHTIM_MASK) | plan.flashtim << FLASHCFG_FLASHTIM_SHIFT;
    PLL0CFG = plan.pll0cfg;
    pll_feed();
    PLL0CON = 1;
    pll_feed();
    CCLKCFG = plan.cclkcfg;
    if (!wait_for(&PLL0STAT, PLL0STAT_PLOCK, LOCK_POLLS))
        return 0;
    PLL0CON = 3;
    pll_feed();
    PINSEL0 = (PINSEL0 & ~PINSEL0_UART0_MASK) | PINSEL0_UART0;

    *cclk_khz = plan.cclk_khz;
    return plan.cclk_khz * 1000u;
}
