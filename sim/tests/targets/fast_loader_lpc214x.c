// A minimal RAM loader for the simulator's own tests: the chip side of the fast download on an
// LPC214x (UART0 at 60 MHz / 16 / 32 = 117187.5 baud, IAP 50/51/56 into on-chip flash).
// It is a test fixture for the simulated chip, not the product's loader.
#include <stdint.h>

#define REG(a) (*(volatile uint32_t *)(a))
#define MEMMAP REG(0xE01FC040)
#define PLLCON REG(0xE01FC080)
#define PLLCFG REG(0xE01FC084)
#define PLLSTAT REG(0xE01FC088)
#define PLLFEED REG(0xE01FC08C)
#define VPBDIV REG(0xE01FC100)
#define PINSEL0 REG(0xE002C000)
#define U0RBR REG(0xE000C000)
#define U0THR REG(0xE000C000)
#define U0DLL REG(0xE000C000)
#define U0DLM REG(0xE000C004)
#define U0FCR REG(0xE000C008)
#define U0LCR REG(0xE000C00C)
#define U0LSR REG(0xE000C014)

#define FLASH_BYTES 512000u
#define LAST_SECTOR 26u

void iap_call(uint32_t *command, uint32_t *result);

// Freestanding: the compiler may call memset for zeroed local arrays.
void *memset(void *d, int c, __SIZE_TYPE__ n)
{
    uint8_t *p = d;
    while (n--)
        *p++ = (uint8_t)c;
    return d;
}

static uint32_t iap(uint32_t code, uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4)
{
    uint32_t command[5] = {code, p1, p2, p3, p4};
    uint32_t result[5] = {0, 0, 0, 0, 0};
    iap_call(command, result);
    return result[0];
}

static void feed(void)
{
    PLLFEED = 0xAA;
    PLLFEED = 0x55;
}

static void put(uint8_t c)
{
    while (!(U0LSR & 0x20))
        ;
    U0THR = c;
}

static uint8_t get(void)
{
    while (!(U0LSR & 0x01))
        ;
    return (uint8_t)U0RBR;
}

static uint16_t crc16(const uint8_t *p, uint32_t n)
{
    uint16_t crc = 0xFFFF;
    while (n--) {
        crc ^= *p++;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

static uint8_t block[4100] __attribute__((aligned(4)));

void main(void)
{
    PLLCFG = (5 - 1) | (1 << 5);  // 12 MHz x 5, Fcco 240 MHz
    feed();
    PLLCON = 1;
    feed();
    while (!(PLLSTAT & (1 << 10)))
        ;
    PLLCON = 3;
    feed();
    VPBDIV = 1;
    PINSEL0 = (PINSEL0 & ~0xFu) | 0x5u;
    U0LCR = 0x83;
    U0DLL = 32;
    U0DLM = 0;
    U0LCR = 0x03;
    U0FCR = 0x07;

    for (;;) {
        const uint8_t command = get();
        if (command == 'M') {
            for (uint32_t i = 0; i < 4; ++i)
                put(*(volatile uint8_t *)(0x7FFFFFECu + i));
            put('A');
        } else if (command == 'C') {
            uint32_t offset = 0, length = 0;
            for (int i = 0; i < 4; ++i)
                offset |= (uint32_t)get() << (8 * i);
            length = get();
            length |= (uint32_t)get() << 8;
            if (length < 2 || length > 4098 || offset > FLASH_BYTES || offset + length - 2 > FLASH_BYTES) {
                put('B');
                continue;
            }
            put('A');
            for (uint32_t i = 0; i < length; ++i)
                block[i] = get();
            const uint32_t n = length - 2;
            if (crc16(block, n) != (uint16_t)(block[n] | (block[n + 1] << 8))) {
                put('C');
                continue;
            }
            uint32_t status = iap(50, 0, LAST_SECTOR, 0, 0);
            if (status == 0)
                status = iap(51, offset, (uint32_t)block, n, 60000);
            if (status == 0) {
                MEMMAP = 1;
                status = iap(56, offset, (uint32_t)block, n, 0);
                MEMMAP = 0;
            }
            put(status == 0 ? 'A' : (uint8_t)(0x60 + status));
        } else if (command == 'B') {
            put('A');
            put('A');
            while (!(U0LSR & 0x40))
                ;
            PLLCON = 0;
            feed();
            VPBDIV = 0;
            PINSEL0 = 0;
            MEMMAP = 0;
            return;  // the start code jumps to 0: the boot ROM runs again
        } else {
            put('N');
        }
    }
}
