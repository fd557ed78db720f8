// SPDX-License-Identifier: GPL-2.0-or-later
// The loaders' portable C, built for the host: the fast download command loop against a
// scripted UART and a fake flash, CRC-16/MODBUS, the block range rule, IAP copy padding, the
// ARM loader's part table against the host's catalogue, and the LPC43xx bank sizes.
#include <QTest>

#include <lz4.h>

#include <vector>

#include "parts/lpc_parts.h"

extern "C" {
#include "loaders/arm/lpc2xxx_parts.h"
#include "loaders/common/crc16.h"
#include "loaders/common/fast_protocol.h"
#include "loaders/common/fast_session.h"
#include "loaders/common/iap.h"
#include "loaders/common/uart_divisor.h"
#include "loaders/cortexm/cortexm_parts.h"
#include "loaders/lpc43xx/lpc43xx_banks.h"
}

namespace {

// The chip as the command loop sees it through loader_port.h.
struct FakeChip {
    std::vector<uint8_t> input;
    size_t next = 0;
    bool readPastInput = false;
    std::vector<uint8_t> output;

    bool supported = true;
    bool hasBanks = false;
    uint32_t limit = 0x10000;
    uint32_t writeStatus = 0;
    std::vector<uint8_t> flash = std::vector<uint8_t>(0x10000, 0xFF);
    int writes = 0;
    uint32_t lastWriteLength = 0;
    uint8_t selectedBank = 0;
    int restarts = 0;
    uint32_t uartClockHz = 60000000;
    std::vector<uint32_t> speeds;  // the rate of each divisor set, in order
    int flashViews = 0;            // port_flash_view calls not yet ended
    bool receivesAhead = false;    // bytes keep coming while the flash writes (a DMA ring)
};

FakeChip chip;

}  // namespace

extern "C" {

uint8_t port_read_byte(void)
{
    if (chip.next >= chip.input.size()) {
        chip.readPastInput = true;
        return FAST_SYNC;  // so a loader hunting for the sync run ends; the test fails anyway
    }
    return chip.input[chip.next++];
}

void port_write_byte(uint8_t byte) { chip.output.push_back(byte); }
int port_supported(void) { return chip.supported; }
uint32_t port_limit(void) { return chip.limit; }

uint32_t port_write_block(uint32_t offset, uint8_t *data, uint32_t length)
{
    chip.writes++;
    chip.lastWriteLength = length;
    if (chip.writeStatus)
        return chip.writeStatus;
    std::copy(data, data + length, chip.flash.begin() + offset);
    return 0;
}

void port_read_mark(uint8_t mark[4])
{
    const uint8_t bytes[4] = {0x11, 0x00, 0x22, 0x33};
    std::copy(bytes, bytes + 4, mark);
}

int port_select_bank(uint8_t command)
{
    if (!chip.hasBanks)
        return 0;
    chip.selectedBank = command;
    return 1;
}

void port_restart(void) { chip.restarts++; }

uintptr_t port_flash_view(void)
{
    chip.flashViews++;
    return reinterpret_cast<uintptr_t>(chip.flash.data());
}
void port_flash_view_end(void) { chip.flashViews--; }

uint32_t port_uart_clock_hz(void) { return chip.uartClockHz; }
int port_uart_fraction(void) { return 1; }
void port_uart_set(const struct uart_divisor *divisor) { chip.speeds.push_back(divisor->baud); }
int port_receives_ahead(void) { return chip.receivesAhead; }

}  // extern "C"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes header(uint32_t offset, uint32_t lengthField)
{
    return {FAST_BLOCK,
            uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24),
            uint8_t(lengthField), uint8_t(lengthField >> 8)};
}

Bytes withCrc(Bytes data)
{
    const uint16_t crc = crc16(data.data(), uint16_t(data.size()));
    data.push_back(uint8_t(crc));
    data.push_back(uint8_t(crc >> 8));
    return data;
}

Bytes pattern(size_t length)
{
    Bytes data(length);
    for (size_t i = 0; i < length; i++)
        data[i] = uint8_t(i * 7 + 3);
    return data;
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A framed block: header with its own CRC, then the data with theirs.
Bytes frame(uint32_t offset, const Bytes &data, bool breakHeader = false)
{
    const uint32_t field = uint32_t(data.size() + 2);
    Bytes head = {FAST_FRAME,         uint8_t(offset),      uint8_t(offset >> 8), uint8_t(offset >> 16),
                  uint8_t(offset >> 24), uint8_t(field), uint8_t(field >> 8)};
    const uint16_t crc = crc16(head.data(), 7);
    head.push_back(uint8_t(crc ^ (breakHeader ? 1 : 0)));
    head.push_back(uint8_t(crc >> 8));
    return head + withCrc(data);
}

// A named frame: as frame() or an LZ4 frame, with the tag after the lengths, under the
// header's CRC. lz4: the block the data are stored as (empty: raw).
Bytes namedFrame(uint32_t offset, const Bytes &data, uint8_t tag, const Bytes &lz4 = {}, bool breakHeader = false)
{
    const Bytes &stored = lz4.empty() ? data : lz4;
    const uint32_t field = uint32_t(stored.size() + 2);
    Bytes head = {uint8_t(lz4.empty() ? FAST_FRAME_NAMED : FAST_FRAME_LZ4_NAMED), uint8_t(offset), uint8_t(offset >> 8),
                  uint8_t(offset >> 16), uint8_t(offset >> 24), uint8_t(field), uint8_t(field >> 8)};
    if (!lz4.empty())
        head = head + Bytes{uint8_t(data.size()), uint8_t(data.size() >> 8)};
    head.push_back(tag);
    const uint16_t crc = crc16(head.data(), uint16_t(head.size()));
    head.push_back(uint8_t(crc ^ (breakHeader ? 1 : 0)));
    head.push_back(uint8_t(crc >> 8));
    const Bytes checked = withCrc(data);
    return head + stored + Bytes(checked.end() - 2, checked.end());
}

Bytes namedAnswer(uint8_t answer, uint8_t tag)
{
    return {answer, tag, uint8_t(~(answer ^ tag))};
}

// An LZ4 frame: the header states the stored length (block + 2) and the decoded length; the
// CRC after the block is that of decoded (by default the data the block was made of).
Bytes lz4Block(const Bytes &data)
{
    Bytes block(size_t(LZ4_compressBound(int(data.size()))));
    const int size = LZ4_compress_default(reinterpret_cast<const char *>(data.data()),
                                          reinterpret_cast<char *>(block.data()), int(data.size()), int(block.size()));
    block.resize(size_t(size));
    return block;
}

Bytes lz4Frame(uint32_t offset, const Bytes &block, const Bytes &decoded, uint32_t decodedLength)
{
    const uint32_t field = uint32_t(block.size() + 2);
    Bytes head = {FAST_FRAME_LZ4,        uint8_t(offset),   uint8_t(offset >> 8), uint8_t(offset >> 16),
                  uint8_t(offset >> 24), uint8_t(field),    uint8_t(field >> 8),  uint8_t(decodedLength),
                  uint8_t(decodedLength >> 8)};
    const uint16_t crc = crc16(head.data(), 9);
    head.push_back(uint8_t(crc));
    head.push_back(uint8_t(crc >> 8));
    const Bytes checked = withCrc(decoded);
    return head + block + Bytes(checked.end() - 2, checked.end());
}

Bytes lz4Frame(uint32_t offset, const Bytes &data)
{
    return lz4Frame(offset, lz4Block(data), data, uint32_t(data.size()));
}

// Firmware-like bytes: zeros, a repeated stretch, command bytes, a counting run.
Bytes compressible(size_t length)
{
    Bytes data(length, 0);
    for (size_t i = 0; i < length; i++)
        data[i] = i % 1024 < 300 ? uint8_t(i * 13 % 61) : i % 1024 < 600 ? 0 : uint8_t(i % 7 ? FAST_END : FAST_SPEED);
    return data;
}

Bytes syncs(size_t count) { return Bytes(count, FAST_SYNC); }

// Data full of command bytes: read as commands, they would end the session or change speed.
Bytes commandLikeData(size_t length)
{
    Bytes data(length, FAST_END);
    for (size_t i = 0; i < length; i += 3)
        data[i] = FAST_SPEED;
    return data;
}

Bytes crcRequest(uint32_t offset, uint32_t length)
{
    return {FAST_CRC,
            uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24),
            uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
}

Bytes le32(uint32_t value)
{
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Feeds the script to the command loop as the chip's main loop would, and returns the answers.
Bytes serve(const Bytes &script)
{
    chip.input = script;
    chip.next = 0;
    chip.output.clear();
    fast_session_reset();
    while (chip.next < chip.input.size() && !chip.readPastInput)
        fast_serve_command(port_read_byte());
    return chip.output;
}

uint16_t bitwiseCrc16(const Bytes &data)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

}  // namespace

Q_DECLARE_METATYPE(Bytes)

namespace QTest {
template <> char *toString(const Bytes &bytes)
{
    return toString(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toHex(' '));
}
}  // namespace QTest

class LoaderProtocol : public QObject {
    Q_OBJECT
private slots:
    void init() { chip = FakeChip(); }
    void cleanup() { QVERIFY2(!chip.readPastInput, "the loader read more bytes than were sent"); }

    void blockIsWrittenAtItsOffset();
    void blockAnswers_data();
    void blockAnswers();
    void frameIsWrittenInCopies();
    void frameAnswers_data();
    void frameAnswers();
    void namedFrames_data();
    void namedFrames();
    void rangeRule_data();
    void rangeRule();
    void otherCommands_data();
    void otherCommands();
    void unsupportedChipRefusesEverything();
    void speedChange_data();
    void speedChange();
    void crc16Values();
    void flashCrc_data();
    void flashCrc();
    void flashRead_data();
    void flashRead();
    void copySizePadding_data();
    void copySizePadding();
    void armPartTableMatchesCatalogue();
    void cortexPartTablesMatchCatalogue_data();
    void cortexPartTablesMatchCatalogue();
    void lpc43xxBanks_data();
    void lpc43xxBanks();
};

void LoaderProtocol::blockIsWrittenAtItsOffset()
{
    const Bytes data = pattern(4096);
    QCOMPARE(serve(header(0x3000, 4098) + withCrc(data)), Bytes({FAST_ACK, FAST_ACK}));
    QCOMPARE(chip.writes, 1);
    QCOMPARE(Bytes(chip.flash.begin() + 0x3000, chip.flash.begin() + 0x4000), data);
    QCOMPARE(chip.flash[0x2FFF], uint8_t(0xFF));
    QCOMPARE(chip.flash[0x4000], uint8_t(0xFF));

    // A short block hands over its own length; padding is the port's business.
    QCOMPARE(serve(header(0x8000, 1810) + withCrc(pattern(1808))), Bytes({FAST_ACK, FAST_ACK}));
    QCOMPARE(chip.lastWriteLength, 1808u);
}

void LoaderProtocol::blockAnswers_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<uint>("writeStatus");
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<int>("writes");

    Bytes corrupted = withCrc(pattern(512));
    corrupted[100] ^= 0x01;
    Bytes wrongCrcOrder = withCrc(pattern(512));
    std::swap(wrongCrcOrder[512], wrongCrcOrder[513]);

    QTest::newRow("data corrupted") << header(0, 514) + corrupted << 0u
                                    << Bytes{FAST_ACK, FAST_CRC_ERROR} << 0;
    QTest::newRow("CRC high byte first") << header(0, 514) + wrongCrcOrder << 0u
                                         << Bytes{FAST_ACK, FAST_CRC_ERROR} << 0;
    QTest::newRow("sector not prepared") << header(0, 514) + withCrc(pattern(512)) << 9u
                                         << Bytes{FAST_ACK, 0x69} << 1;
    QTest::newRow("compare error") << header(0, 514) + withCrc(pattern(512)) << 10u
                                   << Bytes{FAST_ACK, 0x6A} << 1;
    // No data: nothing to write, and the CRC of nothing is 0xFFFF.
    QTest::newRow("empty block") << header(0x10000, 2) + Bytes{0xFF, 0xFF} << 0u
                                 << Bytes{FAST_ACK, FAST_ACK} << 0;
    // Refused headers are followed by no data: the next byte is a command again.
    QTest::newRow("out of range, then mark")
        << header(0xF001, 4098) + Bytes{FAST_MARK} << 0u
        << Bytes{FAST_OUT_OF_RANGE, 0x11, 0x00, 0x22, 0x33, FAST_ACK} << 0;
    QTest::newRow("too long for the buffer")
        << header(0, FAST_MAX_DATA + 3) << 0u << Bytes{FAST_OUT_OF_RANGE} << 0;
}

void LoaderProtocol::blockAnswers()
{
    QFETCH(Bytes, script);
    QFETCH(uint, writeStatus);
    QFETCH(Bytes, answers);
    QFETCH(int, writes);
    chip.writeStatus = writeStatus;
    QCOMPARE(serve(script), answers);
    QCOMPARE(chip.writes, writes);
}

// Named frames, for a loader that receives while it writes: the host sends the next block
// before the last one's answer, and each answer names its block. Blocks sent again after
// answers were lost are not written twice; a block whose header cannot be trusted has no name
// to answer with. A loader whose port does not receive ahead refuses them.
void LoaderProtocol::namedFrames_data()
{
    QTest::addColumn<bool>("ahead");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<int>("writes");

    const Bytes mark = {0x11, 0x00, 0x22, 0x33, FAST_ACK};
    const Bytes info = {uint8_t(FAST_FRAME_MAX_DATA / 1024), FAST_INFO_LZ4 | FAST_INFO_WINDOW, FAST_ACK};
    const Bytes a = commandLikeData(FAST_FRAME_MAX_DATA), b = pattern(4096);
    const Bytes full = compressible(FAST_FRAME_MAX_DATA);
    Bytes corrupted = namedFrame(0x1000, b, 9);
    corrupted[300] ^= 0x01;

    QTest::newRow("two in a row, each answered by name")
        << true << Bytes{FAST_INFO} + namedFrame(0x2000, a, 1) + namedFrame(0x6000, b, 2) + Bytes{FAST_MARK}
        << info + namedAnswer(FAST_ACK, 1) + namedAnswer(FAST_ACK, 2) + mark << 3;
    QTest::newRow("both again after their answers were lost: neither written twice")
        << true
        << namedFrame(0x2000, a, 1) + namedFrame(0x6000, b, 2) + namedFrame(0x2000, a, 3) + namedFrame(0x6000, b, 4)
        << namedAnswer(FAST_ACK, 1) + namedAnswer(FAST_ACK, 2) + namedAnswer(FAST_ACK, 3) + namedAnswer(FAST_ACK, 4)
        << 3;
    QTest::newRow("other data at the same place are written")
        << true << namedFrame(0x1000, b, 1) + namedFrame(0x1000, pattern(100), 2)
        << namedAnswer(FAST_ACK, 1) + namedAnswer(FAST_ACK, 2) << 2;
    QTest::newRow("out of range: named, its data dropped")
        << true << namedFrame(0xF001, a, 5) + Bytes{FAST_MARK} << namedAnswer(FAST_OUT_OF_RANGE, 5) + mark << 0;
    QTest::newRow("data corrupted: named CRC error, the next block taken")
        << true << corrupted + namedFrame(0x3000, b, 10) << namedAnswer(FAST_CRC_ERROR, 9) + namedAnswer(FAST_ACK, 10)
        << 1;
    QTest::newRow("LZ4: decoded, written, named")
        << true << namedFrame(0x2000, full, 0x4E, lz4Block(full)) + Bytes{FAST_MARK}
        << namedAnswer(FAST_ACK, 0x4E) + mark << 2;
    QTest::newRow("header CRC broken: refused without a name, dropped until the sync run")
        << true << namedFrame(0x1000, b, 7, {}, true) + syncs(FAST_SYNC_RUN) + Bytes{FAST_MARK}
        << Bytes{FAST_REFUSED, FAST_SYNCED} + mark << 0;
    QTest::newRow("a port that does not receive ahead refuses them")
        << false << Bytes{FAST_INFO} + namedFrame(0x1000, b, 7) + syncs(FAST_SYNC_RUN) + Bytes{FAST_MARK}
        << Bytes{uint8_t(FAST_FRAME_MAX_DATA / 1024), FAST_INFO_LZ4, FAST_ACK, FAST_REFUSED, FAST_SYNCED} + mark << 0;
}

void LoaderProtocol::namedFrames()
{
    QFETCH(bool, ahead);
    QFETCH(Bytes, script);
    QFETCH(Bytes, answers);
    QFETCH(int, writes);
    chip.receivesAhead = ahead;
    QCOMPARE(serve(script), answers);
    QCOMPARE(chip.writes, writes);
}

// A framed block larger than one IAP copy goes to flash in copies of FAST_MAX_DATA.
void LoaderProtocol::frameIsWrittenInCopies()
{
    const Bytes data = pattern(FAST_FRAME_MAX_DATA);
    QCOMPARE(serve(Bytes{FAST_INFO} + frame(0x2000, data)),
             Bytes({uint8_t(FAST_FRAME_MAX_DATA / 1024), FAST_INFO_LZ4, FAST_ACK, FAST_ACK}));
    QCOMPARE(chip.writes, int(FAST_FRAME_MAX_DATA / FAST_MAX_DATA));
    QCOMPARE(Bytes(chip.flash.begin() + 0x2000, chip.flash.begin() + 0x2000 + data.size()), data);
    QCOMPARE(chip.flash[0x1FFF], uint8_t(0xFF));
    QCOMPARE(chip.flash[0x2000 + data.size()], uint8_t(0xFF));
}

// Whatever goes wrong with a framed block, the bytes after it are read as what they are: a
// refused block's data are dropped, a broken header or an unknown command byte makes the
// loader drop bytes until the sync run, and a block short of a byte takes a sync byte in its
// place. The mark at the end shows the loader reads commands again; the data are full of
// FAST_END and FAST_SPEED, so one of them read as a command would show as a restart.
void LoaderProtocol::frameAnswers_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<int>("writes");

    const Bytes mark = {0x11, 0x00, 0x22, 0x33, FAST_ACK};
    const Bytes info = {uint8_t(FAST_FRAME_MAX_DATA / 1024), FAST_INFO_LZ4, FAST_ACK};
    const Bytes data = commandLikeData(4096);
    Bytes shortOfOne = frame(0x1000, data);
    shortOfOne.pop_back();
    Bytes corrupted = frame(0x1000, data);
    corrupted[200] ^= 0x01;

    QTest::newRow("out of range: its data dropped")
        << Bytes{FAST_INFO} + frame(0xF001, data) + Bytes{FAST_MARK} << info + Bytes{FAST_OUT_OF_RANGE} + mark
        << 0;
    QTest::newRow("too long for the buffer: its bytes dropped")
        << frame(0, commandLikeData(FAST_FRAME_MAX_DATA + 1)) + Bytes{FAST_MARK}
        << Bytes{FAST_OUT_OF_RANGE} + mark << 0;
    QTest::newRow("header CRC broken: dropped until the sync run")
        << frame(0x1000, data, true) + syncs(FAST_SYNC_RUN) + Bytes{FAST_MARK}
        << Bytes{FAST_REFUSED, FAST_SYNCED} + mark << 0;
    QTest::newRow("a byte lost: a sync byte completes the block")
        << Bytes{FAST_INFO} + shortOfOne + syncs(2 * FAST_SYNC_RUN) + Bytes{FAST_MARK}
        << info + Bytes{FAST_CRC_ERROR, FAST_SYNCED} + mark << 0;
    QTest::newRow("data corrupted") << corrupted + Bytes{FAST_MARK} << Bytes{FAST_CRC_ERROR} + mark << 0;
    QTest::newRow("answer lost: the same block again is not written twice")
        << frame(0x1000, data) + frame(0x1000, data) << Bytes{FAST_ACK, FAST_ACK} << 1;
    QTest::newRow("another block at the same place is written")
        << frame(0x1000, data) + frame(0x1000, pattern(4096)) << Bytes{FAST_ACK, FAST_ACK} << 2;
    // The command byte of a block lost: in framed mode its offset's low byte (0) is unknown.
    const Bytes block = frame(0x1000, data);
    QTest::newRow("framed mode: an unknown byte starts the hunt")
        << Bytes{FAST_INFO} + Bytes(block.begin() + 1, block.end())
               + syncs(FAST_SYNC_RUN) + Bytes{FAST_MARK}
        << info + Bytes{FAST_REFUSED, FAST_SYNCED} + mark << 0;
    QTest::newRow("framed mode: the CRC after the last block is served")
        << Bytes{FAST_INFO} + frame(0x1000, data) + crcRequest(0x100, 0) + Bytes{FAST_MARK}
        << info + Bytes{FAST_ACK} + le32(0) + Bytes{FAST_ACK} + mark << 1;
    QTest::newRow("seven syncs are nothing") << syncs(FAST_SYNC_RUN - 1) + Bytes{FAST_MARK} << mark << 0;

    // LZ4 frames. What goes wrong in the block itself is answered as a CRC error: the host
    // then sends the block raw.
    const Bytes packed = lz4Block(compressible(FAST_FRAME_MAX_DATA));
    const Bytes full = compressible(FAST_FRAME_MAX_DATA);
    Bytes flipped = packed;
    flipped[flipped.size() - 1] ^= 0x01;  // a literal: same length, other bytes
    QTest::newRow("LZ4: decoded and written in copies")
        << lz4Frame(0x2000, full) + Bytes{FAST_MARK} << Bytes{FAST_ACK} + mark
        << int(FAST_FRAME_MAX_DATA / FAST_MAX_DATA);
    QTest::newRow("LZ4: a literal garbled, the CRC fails")
        << lz4Frame(0x2000, flipped, full, FAST_FRAME_MAX_DATA) + Bytes{FAST_MARK} << Bytes{FAST_CRC_ERROR} + mark << 0;
    QTest::newRow("LZ4: the block cut short")
        << lz4Frame(0x2000, Bytes(packed.begin(), packed.end() - 40), full, FAST_FRAME_MAX_DATA) + Bytes{FAST_MARK}
        << Bytes{FAST_CRC_ERROR} + mark << 0;
    QTest::newRow("LZ4: decodes to fewer bytes than the header says")
        << lz4Frame(0x2000, packed, full, FAST_FRAME_MAX_DATA - 1) + Bytes{FAST_MARK} << Bytes{FAST_CRC_ERROR} + mark
        << 0;
    QTest::newRow("LZ4: decoded length beyond the frame: its bytes dropped")
        << lz4Frame(0x2000, packed, full, FAST_FRAME_MAX_DATA + 1) + Bytes{FAST_MARK}
        << Bytes{FAST_OUT_OF_RANGE} + mark << 0;
    QTest::newRow("LZ4: decoded bytes past the flash end: its bytes dropped")
        << lz4Frame(0xE001, packed, full, FAST_FRAME_MAX_DATA) + Bytes{FAST_MARK} << Bytes{FAST_OUT_OF_RANGE} + mark
        << 0;
    QTest::newRow("LZ4: a block larger than the buffer: its bytes dropped")
        << lz4Frame(0, commandLikeData(FAST_LZ4_BUFFER_BYTES - 1), full, FAST_FRAME_MAX_DATA) + Bytes{FAST_MARK}
        << Bytes{FAST_OUT_OF_RANGE} + mark << 0;
    Bytes brokenHeader = lz4Frame(0x2000, full);
    brokenHeader[9] ^= 0x01;
    QTest::newRow("LZ4: header CRC broken, dropped until the sync run")
        << brokenHeader + syncs(FAST_SYNC_RUN) + Bytes{FAST_MARK} << Bytes{FAST_REFUSED, FAST_SYNCED} + mark << 0;
    QTest::newRow("LZ4: answer lost, the same block again is not written twice")
        << lz4Frame(0x2000, full) + lz4Frame(0x2000, full) << Bytes{FAST_ACK, FAST_ACK}
        << int(FAST_FRAME_MAX_DATA / FAST_MAX_DATA);
}

void LoaderProtocol::frameAnswers()
{
    QFETCH(Bytes, script);
    QFETCH(Bytes, answers);
    QFETCH(int, writes);
    QCOMPARE(serve(script), answers);
    QCOMPARE(chip.writes, writes);
    if (QByteArray(QTest::currentDataTag()).startsWith("LZ4: decoded and written"))
        QCOMPARE(Bytes(chip.flash.begin() + 0x2000, chip.flash.begin() + 0x2000 + FAST_FRAME_MAX_DATA),
                 compressible(FAST_FRAME_MAX_DATA));
    QCOMPARE(chip.restarts, 0);
    QCOMPARE(chip.speeds, std::vector<uint32_t>{});
}

void LoaderProtocol::rangeRule_data()
{
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("lengthField");
    QTest::addColumn<uint>("limit");
    QTest::addColumn<bool>("taken");

    QTest::newRow("first block") << 0u << 4098u << 0x10000u << true;
    QTest::newRow("last block ends at the limit") << 0xF000u << 4098u << 0x10000u << true;
    QTest::newRow("one byte past the limit") << 0xF001u << 4098u << 0x10000u << false;
    QTest::newRow("starts at the limit") << 0x10000u << 4098u << 0x10000u << false;
    QTest::newRow("empty block at the limit") << 0x10000u << 2u << 0x10000u << true;
    QTest::newRow("empty block past the limit") << 0x10001u << 2u << 0x10000u << false;
    QTest::newRow("offset wraps") << 0xFFFFF000u << 4098u << 0x100000u << false;
    QTest::newRow("more data than a block") << 0u << 4099u << 0x100000u << false;
    QTest::newRow("length without CRC bytes") << 0u << 1u << 0x100000u << false;
    QTest::newRow("bank without flash") << 0u << 4098u << 0u << false;
}

void LoaderProtocol::rangeRule()
{
    QFETCH(uint, offset);
    QFETCH(uint, lengthField);
    QFETCH(uint, limit);
    QFETCH(bool, taken);
    QCOMPARE(fast_block_in_range(offset, lengthField, limit) != 0, taken);
}

void LoaderProtocol::otherCommands_data()
{
    QTest::addColumn<bool>("hasBanks");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<int>("selectedBank");
    QTest::addColumn<int>("restarts");

    QTest::newRow("mark") << false << Bytes{FAST_MARK}
                          << Bytes{0x11, 0x00, 0x22, 0x33, FAST_ACK} << 0 << 0;
    QTest::newRow("end") << false << Bytes{FAST_END} << Bytes{FAST_ACK, FAST_ACK} << 0 << 1;
    QTest::newRow("unknown bytes") << false << Bytes{0x00, 'X', 0x60}
                                   << Bytes{FAST_REFUSED, FAST_REFUSED, FAST_REFUSED} << 0 << 0;
    QTest::newRow("banks unknown to the ARM loader")
        << false << Bytes{FAST_BANK_A, FAST_BANK_B} << Bytes{FAST_REFUSED, FAST_REFUSED} << 0 << 0;
    QTest::newRow("bank B") << true << Bytes{FAST_BANK_B} << Bytes{FAST_ACK} << int(FAST_BANK_B)
                            << 0;
    QTest::newRow("bank A") << true << Bytes{FAST_BANK_A} << Bytes{FAST_ACK} << int(FAST_BANK_A)
                            << 0;
}

void LoaderProtocol::otherCommands()
{
    QFETCH(bool, hasBanks);
    QFETCH(Bytes, script);
    QFETCH(Bytes, answers);
    QFETCH(int, selectedBank);
    QFETCH(int, restarts);
    chip.hasBanks = hasBanks;
    QCOMPARE(serve(script), answers);
    QCOMPARE(int(chip.selectedBank), selectedBank);
    QCOMPARE(chip.restarts, restarts);
}

// FAST_CRC: the common IEEE CRC-32 of the flash range ("123456789" gives 0xCBF43926), four
// bytes and FAST_ACK; a range past the flash is refused; the map is put back each time.
void LoaderProtocol::flashCrc_data()
{
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("length");
    QTest::addColumn<Bytes>("answer");
    const Bytes ack{FAST_ACK};
    QTest::newRow("check string") << 0x100u << 9u << le32(0xCBF43926) + ack;
    QTest::newRow("empty range") << 0x10000u << 0u << le32(0) + ack;
    QTest::newRow("four erased bytes") << 0x200u << 4u << le32(0xFFFFFFFF) + ack;
    // The value zlib's crc32 gives for the same 64 KiB.
    QTest::newRow("whole flash, erased but the check string") << 0u << 0x10000u << le32(0xE8CC7F95) + ack;
    QTest::newRow("one byte past the flash") << 0xFFFFu << 2u << Bytes{FAST_OUT_OF_RANGE};
    QTest::newRow("length wrapping round") << 0x10u << 0xFFFFFFF8u << Bytes{FAST_OUT_OF_RANGE};
}

void LoaderProtocol::flashCrc()
{
    QFETCH(uint, offset);
    QFETCH(uint, length);
    QFETCH(Bytes, answer);
    const char check[] = "123456789";
    std::copy(check, check + 9, chip.flash.begin() + 0x100);
    QCOMPARE(serve(crcRequest(offset, length)), answer);
    QCOMPARE(chip.flashViews, 0);
    QCOMPARE(chip.writes, 0);
}

// FAST_READ: the header as a frame's (its CRC over command, offset and data + 2), answered
// FAST_ACK, the flash bytes and their CRC-16; nothing is written.
void LoaderProtocol::flashRead_data()
{
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<Bytes>("answers");
    auto read = [](uint32_t offset, uint32_t length, bool breakHeader = false) {
        const uint32_t field = length + 2;
        Bytes request = {FAST_READ,         uint8_t(offset),      uint8_t(offset >> 8), uint8_t(offset >> 16),
                         uint8_t(offset >> 24), uint8_t(field), uint8_t(field >> 8)};
        const uint16_t crc = crc16(request.data(), 7);
        request.push_back(uint8_t(crc ^ (breakHeader ? 1 : 0)));
        request.push_back(uint8_t(crc >> 8));
        return request;
    };
    const Bytes mark = {0x11, 0x00, 0x22, 0x33, FAST_ACK};
    const Bytes flashAt = pattern(0x10000);
    auto slice = [&](uint32_t offset, uint32_t length) {
        return Bytes(flashAt.begin() + offset, flashAt.begin() + offset + length);
    };
    QTest::newRow("a block in the middle")
        << read(0x1234, 100) + Bytes{FAST_MARK} << Bytes{FAST_ACK} + withCrc(slice(0x1234, 100)) + mark;
    QTest::newRow("the largest block, ending at the flash end")
        << read(0x10000 - FAST_FRAME_MAX_DATA, FAST_FRAME_MAX_DATA)
        << Bytes{FAST_ACK} + withCrc(slice(0x10000 - FAST_FRAME_MAX_DATA, FAST_FRAME_MAX_DATA));
    QTest::newRow("one byte past the flash") << read(0xFFFF, 2) + Bytes{FAST_MARK} << Bytes{FAST_OUT_OF_RANGE} + mark;
    QTest::newRow("longer than a frame")
        << read(0, FAST_FRAME_MAX_DATA + 4) + Bytes{FAST_MARK} << Bytes{FAST_OUT_OF_RANGE} + mark;
    QTest::newRow("header CRC broken: dropped until the sync run")
        << read(0x100, 16, true) + syncs(FAST_SYNC_RUN) + Bytes{FAST_MARK} << Bytes{FAST_REFUSED, FAST_SYNCED} + mark;
}

void LoaderProtocol::flashRead()
{
    QFETCH(Bytes, script);
    QFETCH(Bytes, answers);
    const Bytes contents = pattern(0x10000);
    std::copy(contents.begin(), contents.end(), chip.flash.begin());
    QCOMPARE(serve(script), answers);
    QCOMPARE(chip.flashViews, 0);
    QCOMPARE(chip.writes, 0);
}

void LoaderProtocol::unsupportedChipRefusesEverything()
{
    chip.supported = false;
    // The header's own bytes arrive as commands too, and each is refused.
    const Bytes script = Bytes{FAST_MARK, FAST_END} + header(0, 4098);
    QCOMPARE(serve(script), Bytes(script.size(), FAST_REFUSED));
    QCOMPARE(chip.restarts, 0);
    QCOMPARE(chip.writes, 0);
}

Bytes speedRequest(uint32_t baud)
{
    return {FAST_SPEED, uint8_t(baud), uint8_t(baud >> 8), uint8_t(baud >> 16), uint8_t(baud >> 24)};
}

using Speeds = std::vector<uint32_t>;
Q_DECLARE_METATYPE(Speeds)

// The speed command from the UART's clock: refused when no divisor comes within 2 %, else
// answered before the switch and confirmed at the new speed; a confirmation that arrives as
// another byte brings the UART back to the start speed. The mark after it shows the loader
// reads commands again.
void LoaderProtocol::speedChange_data()
{
    QTest::addColumn<uint>("uartClockHz");
    QTest::addColumn<Bytes>("script");
    QTest::addColumn<Bytes>("answers");
    QTest::addColumn<Speeds>("speeds");  // the rates the UART was set to

    const Bytes mark = {0x11, 0x00, 0x22, 0x33, FAST_ACK};
    // 60 MHz: 921600 from divisor 4 (+1.7 %): an integer divisor within 2 % goes before the
    // fraction (3 and 5/14 would give -0.06 %), which an LPC213x without /01 would lose.
    QTest::newRow("accepted and confirmed")
        << 60000000u << speedRequest(921600) + Bytes{FAST_SPEED, FAST_MARK}
        << Bytes{FAST_ACK, FAST_ACK} + mark << Speeds{937500};
    // 1 Mbaud has no integer divisor within 2 % there: divisor 3 and fraction 1/4.
    QTest::newRow("accepted with the fraction")
        << 60000000u << speedRequest(1000000) + Bytes{FAST_SPEED, FAST_MARK}
        << Bytes{FAST_ACK, FAST_ACK} + mark << Speeds{1000000};
    // 12 MHz: 460800 needs divisor 1 with a fraction, which NXP does not allow.
    QTest::newRow("refused by the clock")
        << 12000000u << speedRequest(460800) + Bytes{FAST_MARK} << Bytes{FAST_REFUSED} + mark
        << Speeds{};
    QTest::newRow("refused: no speed at all") << 60000000u << speedRequest(0) + Bytes{FAST_MARK}
                                              << Bytes{FAST_REFUSED} + mark << Speeds{};
    QTest::newRow("confirmation garbled: back to 115200")
        << 12000000u << speedRequest(230400) + Bytes{0xF6, FAST_MARK}
        << Bytes{FAST_ACK, FAST_REFUSED} + mark << Speeds{230769, 115384};
}

void LoaderProtocol::speedChange()
{
    QFETCH(uint, uartClockHz);
    QFETCH(Bytes, script);
    QFETCH(Bytes, answers);
    QFETCH(Speeds, speeds);
    chip.uartClockHz = uartClockHz;
    QCOMPARE(serve(script), answers);
    QCOMPARE(chip.speeds, speeds);
}

void LoaderProtocol::crc16Values()
{
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    QCOMPARE(crc16(check.data(), uint16_t(check.size())), uint16_t(0x4B37));
    QCOMPARE(crc16(nullptr, 0), uint16_t(0xFFFF));
    // Every table entry is reached by some byte of a long pseudo-random block.
    Bytes block(4096);
    uint32_t seed = 12345;
    for (auto &byte : block) {
        seed = seed * 1103515245u + 12345u;
        byte = uint8_t(seed >> 16);
    }
    QCOMPARE(crc16(block.data(), uint16_t(block.size())), bitwiseCrc16(block));
}

void LoaderProtocol::copySizePadding_data()
{
    QTest::addColumn<uint>("length");
    QTest::addColumn<uint>("copySize");
    QTest::newRow("1") << 1u << 512u;
    QTest::newRow("512") << 512u << 512u;
    QTest::newRow("513") << 513u << 1024u;
    QTest::newRow("1024") << 1024u << 1024u;
    QTest::newRow("1808") << 1808u << 4096u;
    QTest::newRow("4096") << 4096u << 4096u;
}

void LoaderProtocol::copySizePadding()
{
    QFETCH(uint, length);
    QFETCH(uint, copySize);
    Bytes buffer = pattern(FAST_BUFFER_BYTES);
    const Bytes original = buffer;
    QCOMPARE(iap_pad_block(buffer.data(), length), copySize);
    QVERIFY(std::equal(buffer.begin(), buffer.begin() + length, original.begin()));
    QVERIFY(std::all_of(buffer.begin() + length, buffer.begin() + copySize,
                        [](uint8_t b) { return b == 0xFF; }));
    QVERIFY(std::equal(buffer.begin() + copySize, buffer.end(), original.begin() + copySize));
}

void LoaderProtocol::armPartTableMatchesCatalogue()
{
    int served = 0;
    for (int row = 1; row < LPC_PART_ROWS; row++) {
        const LpcPartInfo &info = lpcPartTable[row];
        if (info.family != FAMILY_LPC2XXX)
            continue;
        const lpc2xxx_part *part = lpc2xxx_find_part(info.partId);
        const QByteArray name = info.partName;
        QVERIFY2(part, name);
        const bool lpc23 = name.startsWith("23") || name.startsWith("24");
        QCOMPARE(part->kind == LPC23_PCLKSEL || part->kind == LPC24_NOT_SERVED, lpc23);
        if (info.flashKiB == 0) {
            // The flashless parts: the LPC22xx write an external flash, the LPC24xx nothing.
            QCOMPARE(int(part->kind), int(lpc23 ? LPC24_NOT_SERVED : LPC22_EXTERNAL));
            continue;
        }
        QCOMPARE(int(part->flash_kib), info.flashKiB);
        QCOMPARE(int(part->sectors), info.sectorCount);
        served++;
    }
    QVERIFY(served > 0);
    QVERIFY(!lpc2xxx_find_part(0x26013F37)); // LPC1768: not an ARM7 part
    QVERIFY(!lpc2xxx_find_part(0));
}

using CortexFind = const cortexm_part *(*)(uint32_t);
Q_DECLARE_METATYPE(CortexFind)

void LoaderProtocol::cortexPartTablesMatchCatalogue_data()
{
    QTest::addColumn<CortexFind>("find");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("otherFamily");
    QTest::addColumn<int>("minRamKiB");
    QTest::addColumn<int>("served");
    QTest::newRow("lpc17") << CortexFind(lpc17xx_find_part) << int(FAMILY_LPC17XX)
                           << int(FAMILY_LPC17XX) << 16 << 12;
    QTest::newRow("lpc11") << CortexFind(lpc11xx_find_part) << int(FAMILY_LPC11XX)
                           << int(FAMILY_LPC13XX) << 8 << 17;
}

// Every part the table serves is a catalogue part of the family, with the flash, sectors and
// copy size the host erases and programs by, and the RAM the loader's layout needs.
void LoaderProtocol::cortexPartTablesMatchCatalogue()
{
    QFETCH(CortexFind, find);
    QFETCH(int, family);
    QFETCH(int, otherFamily);
    QFETCH(int, minRamKiB);
    QFETCH(int, served);
    int found = 0;
    for (int row = 1; row < LPC_PART_ROWS; row++) {
        const LpcPartInfo &info = lpcPartTable[row];
        const cortexm_part *part = find(info.partId);
        if (!part)
            continue;
        const QByteArray name = info.partName;
        QVERIFY2(info.family == family || info.family == otherFamily, name);
        QVERIFY2(info.localRamKiB >= minRamKiB, name);
        QCOMPARE(int(part->flash_kib), info.flashKiB);
        QCOMPARE(int(part->sectors), info.sectorCount);
        QVERIFY2(part->copy_kib * 1024 <= info.maxCopySize, name);
        found++;
    }
    QCOMPARE(found, served);
    QVERIFY(!find(0x0402FF25));  // LPC2148
    QVERIFY(!find(0));
}

void LoaderProtocol::lpc43xxBanks_data()
{
    QTest::addColumn<uint>("config");
    QTest::addColumn<uint>("bank");
    QTest::addColumn<uint>("sectors");
    QTest::addColumn<uint>("bytes");
    QTest::newRow("43x7 A") << 0x00u << 0u << 15u << 0x80000u;
    QTest::newRow("43x7 B") << 0x00u << 1u << 15u << 0x80000u;
    QTest::newRow("43x5 B") << 0x22u << 1u << 13u << 0x60000u;
    QTest::newRow("43x3 A") << 0x44u << 0u << 11u << 0x40000u;
    QTest::newRow("43x2 A") << 0x80u << 0u << 15u << 0x80000u;
    QTest::newRow("43x2 B") << 0x80u << 1u << 0u << 0u;
    QTest::newRow("no flash") << 0xFFu << 0u << 0u << 0u;
    QTest::newRow("upper bytes ignored") << 0xABCD0044u << 1u << 11u << 0x40000u;
}

void LoaderProtocol::lpc43xxBanks()
{
    QFETCH(uint, config);
    QFETCH(uint, bank);
    QFETCH(uint, sectors);
    QFETCH(uint, bytes);
    QCOMPARE(lpc43xx_bank_sectors(config, bank), sectors);
    QCOMPARE(lpc43xx_bank_bytes(sectors), bytes);
}

QTEST_APPLESS_MAIN(LoaderProtocol)
#include "test_loader_protocol.moc"
