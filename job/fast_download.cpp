// The fast download: the prepared image goes to the RAM loader (or the new boot) in binary
// blocks of up to 4096 bytes at 115200 baud, each guarded by a CRC-16 and acknowledged.
// Blocks go from the end of the image towards offset 0, so the vector table is written last
// and an interrupted download leaves no valid-looking program behind.
#include <array>
#include <cstring>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"

#include "parts/lpc_parts.h"

namespace {

constexpr char FAST_MARK = 0x4D;
constexpr char FAST_BANK_A = 0x41;
constexpr char FAST_BANK_B = 0x4F;
constexpr char FAST_BLOCK = 0x43;
constexpr char FAST_END = 0x42;
constexpr char FAST_ACK = 0x41;

constexpr qint32 FAST_BAUD = 115200;
constexpr int BLOCK_BYTES = 4096;
constexpr int HEADER_BYTES = 7;
constexpr int HEADER_ATTEMPTS = 10;
constexpr int HEADER_TIMEOUT_MS = 100;
constexpr int DATA_TIMEOUT_MS = 2000;  // the chip writes and compares up to 4 KiB meanwhile
constexpr int REPLY_TIMEOUT_MS = 2000;
constexpr int SETTLE_MS = 10;          // lets the peer follow the speed change
constexpr char PAD_BYTE = char(0xFF);  // erased flash

// CRC-16/MODBUS: reflected polynomial 0xA001, one table entry per byte value.
constexpr std::array<uint16_t, 256> makeCrc16Table()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> crc16Table = makeCrc16Table();

// Sends one command byte and reads the first byte of the answer (0 when none came).
char askByte(ISP_thread &job, char command, int timeoutMs)
{
    char reply[128] = {};
    int received = 0;
    job.sendBlock(&command, 1);
    job.receiveBytes(reply, sizeof reply - 1, &received, 1, timeoutMs);
    return reply[0];
}

}  // namespace

uint16_t ISP_thread::crc16(const uint8_t *data, uint16_t length)
{
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < length; ++i)
        crc = uint16_t((crc >> 8) ^ crc16Table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

int ISP_thread::fastDownload()
{
    if (!useNet)
        setLinkSpeed(FAST_BAUD);
    (linkClock ? *linkClock : JobClock::system()).sleep(SETTLE_MS);
    drainInput();

    if (checkMark) {
        // Cleared first: bytes that do not arrive count as 0, so a silent chip is "untested".
        char reply[128] = {};
        int received = 0;
        const char mark = FAST_MARK;
        sendBlock(&mark, 1);
        receiveBytes(reply, sizeof reply - 1, &received, 5, REPLY_TIMEOUT_MS);
        if (reply[0] == 0 && reply[1] == 0 && reply[2] == 0 && reply[3] == 0)
            return ERR_FAST_UNTESTED;
    }

    // The new boot's device entry names its first bank. Through the ROM bootloader the Thumb
    // loader starts on bank A, while the erase chose the bank from the image base; follow it.
    bool sendBank = false;
    bool bankA = true;
    if (selectBank) {
        const auto entry = deviceTable.find(deviceType);
        if (entry == deviceTable.end())
            return ERR_FAST_BANK;  // detection only sets selectBank from this very entry
        sendBank = true;
        bankA = (imageBase >> 24) == entry->second.bankHead;
    } else if (!newBoot && GetPartFamily(partIndex) == FAMILY_LPC43XX) {
        sendBank = true;
        bankA = (imageBase >> 24) == 0x1A;
    }
    if (sendBank) {
        drainInput();
        if (askByte(*this, bankA ? FAST_BANK_A : FAST_BANK_B, REPLY_TIMEOUT_MS) != FAST_ACK)
            return ERR_FAST_BANK;
    }

    const int length = image.size();
    // Parts with on-chip flash get whole 4 KiB blocks (the loader writes whole sectors'
    // worth); external flash and the new boot take the last block short.
    const bool wholeBlocks = GetPartFlashKiB(partIndex) != 0;
    char block[BLOCK_BYTES + 4];
    for (int offset = length > 0 ? (length - 1) / BLOCK_BYTES * BLOCK_BYTES : -1; offset >= 0;
         offset -= BLOCK_BYTES) {
        emit ChangePercent(int(qint64(length - offset) * 100 / length));

        const int imageBytes = qMin(BLOCK_BYTES, length - offset);
        memset(block, PAD_BYTE, sizeof block);
        memcpy(block, image.constData() + offset, size_t(imageBytes));
        const int dataBytes = wholeBlocks ? BLOCK_BYTES : imageBytes;
        const uint16_t crc = crc16(reinterpret_cast<const uint8_t *>(block), uint16_t(dataBytes));
        block[dataBytes] = char(crc & 0xFF);
        block[dataBytes + 1] = char(crc >> 8);

        const uint32_t uoffset = uint32_t(offset);
        const uint16_t sent = uint16_t(dataBytes + 2);
        const char header[HEADER_BYTES] = {FAST_BLOCK,
                                           char(uoffset & 0xFF), char((uoffset >> 8) & 0xFF),
                                           char((uoffset >> 16) & 0xFF), char(uoffset >> 24),
                                           char(sent & 0xFF), char(sent >> 8)};
        bool headerTaken = false;
        for (int attempt = 0; attempt < HEADER_ATTEMPTS && !headerTaken; ++attempt) {
            char reply[128] = {};
            int received = 0;
            drainInput();
            sendBlock(header, HEADER_BYTES);
            receiveBytes(reply, sizeof reply - 1, &received, 1, HEADER_TIMEOUT_MS);
            headerTaken = reply[0] == FAST_ACK;
        }
        if (!headerTaken)
            return ERR_FAST_HEADER;

        char reply[128] = {};
        int received = 0;
        drainInput();
        sendBlock(block, dataBytes + 2);
        receiveBytes(reply, sizeof reply - 1, &received, 1, DATA_TIMEOUT_MS);
        if (reply[0] != FAST_ACK)
            return ERR_FAST_DATA;
    }

    const char end = FAST_END;
    sendBlock(&end, 1);
    emit ChangePercent(100);
    return JOB_OK;
}
