// SPDX-License-Identifier: GPL-2.0-or-later
// Unit tests of the stage logic that needs no chip: the program check's vector checksum and
// new-boot header, images at their addresses, the choice of programming path and ROM write
// buffer, the fast download's CRC-16 and the UU lines of the RAM loader download.
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/loader_choice.h"
#include "job/uu_encode.h"
#include "parts/lpc_parts.h"
#include "tests/job_stages/stage_fixture.h"

namespace {

using stagetest::newBootImage;
using stagetest::putWord;
using stagetest::referenceCrc32;
using stagetest::word;

int rowOf(uint32_t partId)
{
    return stagetest::catalogueRow(partId);
}

QByteArray wordsImage(std::initializer_list<uint32_t> words, int size)
{
    QByteArray image(size, char(0x5A));
    int offset = 0;
    for (uint32_t w : words) {
        putWord(image, offset, w);
        offset += 4;
    }
    return image;
}

uint32_t vectorSum(const QByteArray &image)
{
    uint32_t sum = 0;
    for (int offset = 0; offset < 32; offset += 4)
        sum += word(image, offset);
    return sum;
}

constexpr uint32_t LPC2148 = 0x0402FF25, LPC2378 = 0x0703FF25, LPC2103 = 0x0004FF11,
                   LPC2131 = 0x0002FF01, LPC2132 = 0x0002FF11, LPC2210 = 0x0301FF12,
                   LPC2220 = 0x0301FF32, LPC2460 = 0x1600FF30, LPC4357 = 0xA001C830,
                   LPC4310 = 0xA00A8B3F, LPC1768 = 0x26013F37, LPC1343 = 0x3D00002B,
                   LPC1114 = 0x0444102B, LPC1857 = 0xF001D830, LPC812 = 0x00008122;

}  // namespace

class StageChecks : public QObject {
    Q_OBJECT
private slots:
    void vectorChecksum_data();
    void vectorChecksum();
    void shortRomImage();
    void romImageRefused_data();
    void romImageRefused();
    void newBootHeader_data();
    void newBootHeader();
    void newBootStampAndCrc_data();
    void newBootStampAndCrc();
    void imageAtItsAddress_data();
    void imageAtItsAddress();
    void programPath_data();
    void programPath();
    void romWriteBuffer_data();
    void romWriteBuffer();
    void everyPartsRamUse();
    void crc16();
    void uuLines();
};

void StageChecks::vectorChecksum_data()
{
    QTest::addColumn<uint>("partId");
    QTest::addColumn<uint>("base");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("slot");

    const auto cortex = {0x10008000u, 0xC1u, 0xC9u, 0xCBu, 0xCDu, 0xCFu, 0xD1u, 0x12345678u};
    const auto arm = {0xE59FF018u, 0xE59FF018u, 0xE59FF018u, 0xE59FF018u,
                      0xE59FF018u, 0xDEADBEEFu, 0xE59FF018u, 0xE59FF018u};
    QTest::newRow("LPC1768 slot 0x1C") << LPC1768 << 0u << wordsImage(cortex, 4096) << 0x1C;
    QTest::newRow("LPC1343 slot 0x1C") << LPC1343 << 0u << wordsImage(cortex, 64) << 0x1C;
    QTest::newRow("LPC1114 slot 0x1C") << LPC1114 << 0u << wordsImage(cortex, 64) << 0x1C;
    QTest::newRow("LPC4357 bank A") << LPC4357 << 0x1A000000u << wordsImage(cortex, 100) << 0x1C;
    QTest::newRow("LPC4357 bank B") << LPC4357 << 0x1B000000u << wordsImage(cortex, 100) << 0x1C;
    QTest::newRow("LPC2148 slot 0x14") << LPC2148 << 0u << wordsImage(arm, 5000) << 0x14;
    QTest::newRow("LPC2220 at 0") << LPC2220 << 0u << wordsImage(arm, 40) << 0x14;
    QTest::newRow("LPC2220 at external bank 0") << LPC2220 << 0x80000000u << wordsImage(arm, 40) << 0x14;
    QTest::newRow("image of 32 bytes") << LPC2148 << 0u << wordsImage(arm, 32) << 0x14;
    QTest::newRow("LPC1857 bank A") << LPC1857 << 0x1A000000u << wordsImage(cortex, 100) << 0x1C;
    QTest::newRow("LPC812 slot 0x1C") << LPC812 << 0u << wordsImage(cortex, 64) << 0x1C;
}

// The eight vectors add up to 0 with the checksum in the family's slot; nothing else changes.
void StageChecks::vectorChecksum()
{
    QFETCH(uint, partId);
    QFETCH(uint, base);
    QFETCH(QByteArray, image);
    QFETCH(int, slot);

    ISP_thread job;
    job.newBoot = false;
    job.partIndex = rowOf(partId);
    job.imageBase = base;
    job.image = image;
    QCOMPARE(job.checkProgram(true), 0);
    QCOMPARE(job.image.size(), image.size());
    QCOMPARE(vectorSum(job.image), 0u);
    QByteArray expectedRest = image;
    QByteArray actualRest = job.image;
    expectedRest.remove(slot, 4);
    actualRest.remove(slot, 4);
    QCOMPARE(actualRest, expectedRest);
    if (partId == LPC1768)
        QCOMPARE(word(job.image, 0x1C), 0xEFFF7B3Eu);
}

// Fewer than eight vectors: the image grows to 32 bytes of erased flash before the sum.
void StageChecks::shortRomImage()
{
    ISP_thread job;
    job.newBoot = false;
    job.partIndex = rowOf(LPC1768);
    job.image = QByteArray("\x00\x80\x00\x10\xC1\x00\x00\x00\x07\x08", 10);
    QCOMPARE(job.checkProgram(true), 0);
    QCOMPARE(job.image.size(), 32);
    QCOMPARE(word(job.image, 0), 0x10008000u);
    QCOMPARE(job.image.mid(8, 2), QByteArray("\x07\x08", 2));
    QCOMPARE(job.image.mid(10, 18), QByteArray(18, char(0xFF)));
    QCOMPARE(vectorSum(job.image), 0u);
}

void StageChecks::romImageRefused_data()
{
    QTest::addColumn<uint>("partId");
    QTest::addColumn<uint>("base");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("code");

    const QByteArray plain(256, char(0x22));
    const QByteArray headed = newBootImage(0x2000, 0x40000500);
    QTest::newRow("new-boot header, unknown part") << 0x12345678u << 0u << headed << 0x5000;
    QTest::newRow("new-boot header, LPC2148") << LPC2148 << 0u << headed << 0x5000;
    QTest::newRow("part not in catalogue") << 0x12345678u << 0u << plain << 0x5003;
    // Images that do not lie wholly in the part's flash (LPC2148: 500 KiB below its boot ROM).
    const QByteArray whole2148(500 * 1024 + 4, char(0x22));
    QTest::newRow("LPC2148 image into the boot ROM") << LPC2148 << 0u << whole2148 << 0x5005;
    QTest::newRow("LPC2148 image ending past the flash") << LPC2148 << 0x7D000u - 128 << plain << 0x5005;
    QTest::newRow("LPC2148 image in RAM") << LPC2148 << 0x40000000u << plain << 0x5005;
    QTest::newRow("LPC2148 image at 0x80000000") << LPC2148 << 0x80000000u << plain << 0x5005;
    QTest::newRow("LPC4357 image at 0") << LPC4357 << 0u << plain << 0x5005;
    QTest::newRow("LPC4357 image across the banks") << LPC4357 << 0x1A07FF80u << plain << 0x5005;
    QTest::newRow("LPC1768 image past 512 KiB") << LPC1768 << 0x80000u << plain << 0x5005;
    QTest::newRow("LPC2220 image above its external bank") << LPC2220 << 0x80001000u << plain << 0x5005;
}

void StageChecks::romImageRefused()
{
    QFETCH(uint, partId);
    QFETCH(uint, base);
    QFETCH(QByteArray, image);
    QFETCH(int, code);

    ISP_thread job;
    job.newBoot = false;
    job.partIndex = rowOf(partId);
    job.imageBase = base;
    job.image = image;
    QCOMPARE(job.checkProgram(true), code);
    QCOMPARE(job.image, image);
}

struct HeaderCase {
    uint32_t deviceType;
    uint32_t platformWord;
    uint32_t uid0;
    bool selectBank;
    bool universal;
    bool compareUid;
    int code;
    uint32_t platformAfter;  // the platform word of a stamped image
};
Q_DECLARE_METATYPE(HeaderCase)

void StageChecks::newBootHeader_data()
{
    QTest::addColumn<HeaderCase>("c");
    // type, platform word, uid0, selectBank, universal, compareUid, result, platform after
    QTest::newRow("ID 5 = old ID 5")
        << HeaderCase{0x40001234, 0x40000500, 0x2A3B4C5D, false, false, true, 0, 0x40000500};
    QTest::newRow("ID 6 != old ID 5: question")
        << HeaderCase{0x40001234, 0x40000600, 0x2A3B4C5D, false, false, true, 0x5004, 0};
    QTest::newRow("platform bits 13 and up differ")
        << HeaderCase{0x40001234, 0x40002500, 0x2A3B4C5D, false, false, true, 0x5002, 0};
    QTest::newRow("chip without ID yet")
        << HeaderCase{0x40001234, 0x40000600, 0xF8000000, false, false, true, 0, 0x40000600};
    QTest::newRow("ID range ignores universal and banks")
        << HeaderCase{0x40001234, 0x80001000, 0xF8000000, true, true, true, 0x5002, 0};
    QTest::newRow("same type")
        << HeaderCase{0x12345678, 0x12345678, 0, false, false, true, 0, 0x12345678};
    QTest::newRow("other type")
        << HeaderCase{0x12345678, 0x12345679, 0, false, false, true, 0x5002, 0};
    QTest::newRow("any banked device, banks selected")
        << HeaderCase{0x12345678, 0x80001000, 0, true, false, true, 0, 0x80001000};
    QTest::newRow("any banked device, no banks")
        << HeaderCase{0x12345678, 0x80001000, 0, false, false, true, 0x5002, 0};
    QTest::newRow("universal image takes the device type")
        << HeaderCase{0x12345678, 0x0000FF00, 0, false, true, true, 0, 0x12345678};
    QTest::newRow("second pass skips the platform check")
        << HeaderCase{0x12345678, 0x99999999, 0, false, false, false, 0, 0x99999999};
    QTest::newRow("second pass skips the ID question")
        << HeaderCase{0x40001234, 0x40000600, 0x2A3B4C5D, false, false, false, 0, 0x40000600};
}

void StageChecks::newBootHeader()
{
    QFETCH(HeaderCase, c);
    const QByteArray image = newBootImage(0x2000, c.platformWord);
    ISP_thread job;
    job.newBoot = true;
    job.deviceType = c.deviceType;
    job.uid0 = c.uid0;
    job.uid1 = 0x01020304;
    job.uid2 = 0x05060708;
    job.selectBank = c.selectBank;
    job.universalImage = c.universal;
    job.image = image;
    QSignalSpy question(&job, &ISP_thread::MessageBoxx);

    QCOMPARE(job.checkProgram(c.compareUid), c.code);
    if (c.code != 0) {
        QCOMPARE(job.image, image);  // refused or asked: the image stays as loaded
    } else {
        QCOMPARE(word(job.image, 0x1004), c.platformAfter);
        QCOMPARE(word(job.image, 0x100C), c.uid0);
    }
    QCOMPARE(question.count(), c.code == 0x5004 ? 1 : 0);
    if (c.code == 0x5004) {
        const QString text = question.at(0).at(0).toString();
        QVERIFY2(text.startsWith(QStringLiteral("正在烧录的UID与旧ID不一致，是否确认烧录？")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("旧ID: 0x2A3B4C5D")), qPrintable(text));
    }
}

void StageChecks::newBootStampAndCrc_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("length");
    QTest::newRow("0x2001 bytes: three pad bytes") << 0x2001 << 0x2008;
    QTest::newRow("0x2002 bytes: two pad bytes") << 0x2002 << 0x2008;
    QTest::newRow("0x2000 bytes: no pad") << 0x2000 << 0x2004;
    QTest::newRow("shortest header image") << 0x101C << 0x1020;
}

// Length, UID words and pad bytes are in place before the CRC, which covers all of them.
void StageChecks::newBootStampAndCrc()
{
    QFETCH(int, size);
    QFETCH(int, length);
    ISP_thread job;
    job.newBoot = true;
    job.deviceType = 0x40001234;
    job.uid0 = 0xF8000001;
    job.uid1 = 0xA1B2C3D4;
    job.uid2 = 0x0F1E2D3C;
    job.image = newBootImage(size, 0x40000500);
    const QByteArray before = job.image;

    QCOMPARE(job.checkProgram(true), 0);
    QCOMPARE(job.image.size(), length);
    QCOMPARE(word(job.image, 0x1008), uint32_t(length));
    QCOMPARE(word(job.image, 0x100C), 0xF8000001u);
    QCOMPARE(word(job.image, 0x1010), 0xA1B2C3D4u);
    QCOMPARE(word(job.image, 0x1014), 0x0F1E2D3Cu);
    QCOMPARE(job.image.left(0x1008), before.left(0x1008));
    QCOMPARE(job.image.mid(0x1018, size - 0x1018), before.mid(0x1018));
    QCOMPARE(job.image.mid(size, length - 4 - size), QByteArray(length - 4 - size, char(0xFF)));
    QCOMPARE(word(job.image, length - 4), referenceCrc32(job.image.left(length - 4)));
}

// An image inside the flash but not at its start keeps its words (the vector checksum belongs
// to the code at the flash start) and is only extended down to a 4 KiB boundary, or to its
// sector's start where sectors are smaller, with erased flash.
void StageChecks::imageAtItsAddress_data()
{
    QTest::addColumn<uint>("partId");
    QTest::addColumn<uint>("base");
    QTest::addColumn<uint>("alignedBase");
    QTest::newRow("LPC2148 at 0x8000") << LPC2148 << 0x8000u << 0x8000u;
    QTest::newRow("LPC2148 at 0x8010") << LPC2148 << 0x8010u << 0x8000u;
    QTest::newRow("LPC2148 in a 32 KiB sector") << LPC2148 << 0x12345u << 0x12000u;
    QTest::newRow("LPC4357 bank B") << LPC4357 << 0x1B010100u << 0x1B010000u;
    QTest::newRow("LPC812, 1 KiB sectors") << LPC812 << 0x0C10u << 0x0C00u;
    QTest::newRow("LPC1768 last sector") << LPC1768 << 0x7FF00u << 0x7F000u;
}

void StageChecks::imageAtItsAddress()
{
    QFETCH(uint, partId);
    QFETCH(uint, base);
    QFETCH(uint, alignedBase);
    const QByteArray image = wordsImage({0x10008000, 0xC1, 0xC3}, 200);
    ISP_thread job;
    job.newBoot = false;
    job.partIndex = rowOf(partId);
    job.imageBase = base;
    job.image = image;
    QCOMPARE(job.checkProgram(true), 0);
    QCOMPARE(job.imageBase, alignedBase);
    const int pad = int(base - alignedBase);
    QCOMPARE(job.image.left(pad), QByteArray(pad, char(0xFF)));
    QCOMPARE(job.image.mid(pad), image);
}

// The one rule, fastest first: our RAM loader where it fits, the ROM's own write commands for
// every other part with flash, nothing only where no flash can be reached.
void StageChecks::programPath_data()
{
    QTest::addColumn<uint>("partId");
    QTest::addColumn<bool>("newBoot");
    QTest::addColumn<int>("path");
    QTest::addColumn<uint>("crystalKhz");
    QTest::addColumn<int>("code");
    const int loader = int(ProgramPath::RamLoader), rom = int(ProgramPath::RomWrite),
              none = int(ProgramPath::None);
    const uint xtal = 12000;
    QTest::newRow("LPC2148") << LPC2148 << false << loader << xtal << 0;
    QTest::newRow("LPC2378") << LPC2378 << false << loader << xtal << 0;
    QTest::newRow("LPC2132, 16 KiB RAM") << LPC2132 << false << loader << xtal << 0;
    QTest::newRow("LPC2210, external flash") << LPC2210 << false << loader << xtal << 0;
    QTest::newRow("LPC2220, external flash") << LPC2220 << false << loader << xtal << 0;
    QTest::newRow("LPC4357") << LPC4357 << false << loader << xtal << 0;
    QTest::newRow("LPC2366, 32 KiB local RAM") << 0x1600F923u << false << loader << xtal << 0;
    QTest::newRow("LPC1768") << LPC1768 << false << loader << xtal << 0;
    QTest::newRow("LPC1343") << LPC1343 << false << loader << xtal << 0;
    QTest::newRow("LPC1114") << LPC1114 << false << loader << xtal << 0;
    QTest::newRow("LPC1114/203, 4 KiB RAM") << 0x00040042u << false << rom << xtal << 0;
    QTest::newRow("LPC1857") << LPC1857 << false << loader << xtal << 0;
    QTest::newRow("LPC2103, 8 KiB RAM") << LPC2103 << false << rom << xtal << 0;
    QTest::newRow("LPC2131, 8 KiB RAM") << LPC2131 << false << rom << xtal << 0;
    QTest::newRow("LPC2364, 8 KiB local RAM") << 0x0603FB02u << false << rom << xtal << 0;
    QTest::newRow("LPC2361, 8 KiB local RAM") << 0x1600F701u << false << rom << xtal << 0;
    QTest::newRow("LPC812") << LPC812 << false << rom << xtal << 0;
    QTest::newRow("LPC1110, 1 KiB RAM") << 0x1A07102Bu << false << rom << xtal << 0;
    QTest::newRow("LPC1751, 8 KiB RAM") << 0x25001118u << false << rom << xtal << 0;
    QTest::newRow("LPC1788, other clock block") << 0x281D3F47u << false << rom << xtal << 0;
    QTest::newRow("LPC1311, 4 KiB RAM") << 0x2C42502Bu << false << rom << xtal << 0;
    QTest::newRow("LPC11U24, other UART pins") << 0x2988402Bu << false << rom << xtal << 0;
    QTest::newRow("LPC2460, no flash at all") << LPC2460 << false << none << xtal << 0x4000;
    QTest::newRow("LPC4310, no flash") << LPC4310 << false << none << xtal << 0x4000;
    QTest::newRow("LPC1810, no flash") << 0xF00B1B3Fu << false << none << xtal << 0x4000;
    QTest::newRow("unknown part") << 0x12345678u << false << none << xtal << 0x4000;
    QTest::newRow("new boot needs no path of ours") << 0u << true << none << xtal << 0;
    // The crystal is judged before the erase, by the loader's own clock planning.
    QTest::newRow("LPC2148, 14.7456 MHz") << LPC2148 << false << loader << 14746u << 0;
    QTest::newRow("LPC2148, 8 MHz below its PLL") << LPC2148 << false << loader << 8000u << 0x2002;
    QTest::newRow("LPC2378, 25 MHz above its oscillator") << LPC2378 << false << loader << 25000u << 0x2002;
    QTest::newRow("LPC1768, 25 MHz") << LPC1768 << false << loader << 25000u << 0;
    QTest::newRow("LPC1768, 30 MHz") << LPC1768 << false << loader << 30000u << 0x2002;
    QTest::newRow("LPC1114 runs on its IRC") << LPC1114 << false << loader << 30000u << 0;
    QTest::newRow("LPC4357 runs on its IRC") << LPC4357 << false << loader << 30000u << 0;
}

void StageChecks::programPath()
{
    QFETCH(uint, partId);
    QFETCH(bool, newBoot);
    QFETCH(int, path);
    QFETCH(uint, crystalKhz);
    QFETCH(int, code);
    ISP_thread job;
    job.newBoot = newBoot;
    job.crystalKHz = int(crystalKhz);
    job.partIndex = rowOf(partId);
    QCOMPARE(int(programPathForPart(job.partIndex)), path);
    QCOMPARE(loaderForPart(job.partIndex) != nullptr, path == int(ProgramPath::RamLoader));
    QCOMPARE(job.checkLoaderSupport(), code);
}

// The W buffer: the largest copy size the part takes that fits beside the ROM's variables and
// below the IAP area and ISP stack at the top of its RAM.
void StageChecks::romWriteBuffer_data()
{
    QTest::addColumn<uint>("partId");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("copySize");
    QTest::newRow("LPC2103, above 0x400001FF") << LPC2103 << 0x40000200u << 4096;
    QTest::newRow("LPC1768, above 0x100001FF") << LPC1768 << 0x10000200u << 4096;
    QTest::newRow("LPC1857, local SRAM") << LPC1857 << 0x10000200u << 4096;
    QTest::newRow("LPC812, from 0x10000300, 1 KiB copies") << LPC812 << 0x10000300u << 1024;
    QTest::newRow("LPC1110, below the ROM's variables") << 0x1A07102Bu << 0x10000000u << 256;
    QTest::newRow("LPC1114/102, 4 KiB RAM") << 0x1A40902Bu << 0x1000025Cu << 1024;
    QTest::newRow("LPC11U14/201, 4 KiB main SRAM") << 0x2998802Bu << 0x1000025Cu << 1024;
    QTest::newRow("LPC1224, 4 KiB RAM") << 0x3640C02Bu << 0x1000025Cu << 1024;
    QTest::newRow("LPC2148, 32 KiB local RAM") << LPC2148 << 0x40000200u << 4096;
    // No use of the top of RAM is named for the LPC8xx ROM (UM10800 25.7.2.3): the rest of 1 KiB.
    QTest::newRow("LPC810, 1 KiB RAM") << 0x00008100u << 0x10000300u << 256;
    QTest::newRow("no flash") << LPC4310 << 0u << 0;
}

void StageChecks::romWriteBuffer()
{
    QFETCH(uint, partId);
    QFETCH(uint, address);
    QFETCH(int, copySize);
    const RomWriteBuffer buffer = romWriteBufferForPart(rowOf(partId));
    QCOMPARE(buffer.copySize, copySize);
    if (copySize)
        QCOMPARE(buffer.address, address);
}

namespace {

// What the boot ROM keeps for itself while ISP runs, per series, from the flash programming
// chapters of the user manuals: its variables, and at the top of the SRAM block the ISP stack
// (256 bytes) below the 32 bytes IAP's flash commands take. Where the manual names another
// block (LPC18xx/43xx: the variables at 0x10080000), that range simply never meets ours; there
// the loaders' stack lies in the AHB SRAM, of which every part has at least 16 KiB.
struct RomRamUse {
    int series;
    uint32_t ramStart;
    uint32_t varsLow, varsHigh;  // [low, high)
    uint32_t topBytes;
    uint32_t otherStart, otherBytes;  // a further block our code may use
};
const RomRamUse romRamUse[] = {
    {SERIES_LPC21XX, 0x40000000, 0x40000120, 0x40000200, 32 + 256, 0, 0},  // UM10139, UM10114
    {SERIES_LPC23XX, 0x40000000, 0x40000120, 0x40000200, 32 + 256, 0, 0},  // UM10211
    {SERIES_LPC17XX, 0x10000000, 0x10000118, 0x10000200, 32 + 256, 0, 0},  // UM10360
    {SERIES_LPC13XX, 0x10000000, 0x1000017C, 0x1000025C, 32 + 256, 0, 0},  // UM10375
    {SERIES_LPC11XX, 0x10000000, 0x1000017C, 0x1000025C, 32 + 256, 0, 0},  // UM10398, UM10462
    // UM10601, UM10800 25.7.2.3: the ISP stack grows down from 0x10000270, at most 540 bytes;
    // no use of the top of RAM is named.
    {SERIES_LPC8XX, 0x10000000, 0x10000270 - 540, 0x10000270, 0, 0, 0},
    {SERIES_LPC18XX, 0x10000000, 0x10080000, 0x10080200, 32 + 256, 0x20000000, 16 * 1024},  // UM10430
    {SERIES_LPC43XX, 0x10000000, 0x10080000, 0x10080200, 32 + 256, 0x20000000, 16 * 1024},  // UM10503
};

struct Range {
    uint64_t from, to;  // [from, to)
};

bool overlaps(const Range &a, const Range &b)
{
    return a.from < b.to && b.from < a.to;
}

bool inside(const Range &a, const Range &block)
{
    return a.from >= block.from && a.to <= block.to;
}

}  // namespace

// Every catalogue part with flash: what the chosen path puts into RAM (the loader's image, .bss
// and stack as linked, or the ROM write path's W buffer) lies in the part's own SRAM and clear
// of what the ROM keeps for itself there.
void StageChecks::everyPartsRamUse()
{
    for (int row = 1; row < LPC_PART_ROWS; ++row) {
        const LpcPartInfo &part = lpcPartTable[row];
        if (part.flashKiB == 0)
            continue;
        const QByteArray where = QByteArray("row ") + QByteArray::number(row) + " LPC" + part.partName;
        const RomRamUse *rom = nullptr;
        for (const RomRamUse &use : romRamUse)
            if (use.series == part.series)
                rom = &use;
        QVERIFY2(rom, where);
        const Range local{rom->ramStart, rom->ramStart + uint64_t(part.localRamKiB) * 1024};
        const Range other{rom->otherStart, uint64_t(rom->otherStart) + rom->otherBytes};
        const Range reserved[] = {{rom->varsLow, rom->varsHigh}, {local.to - rom->topBytes, local.to}};

        std::vector<Range> used;
        const ProgramPath path = programPathForPart(row);
        QVERIFY2(path != ProgramPath::None, where);
        if (path == ProgramPath::RamLoader) {
            const LoaderImage *loader = loaderForPart(row);
            QVERIFY2(loader, where);
            used.push_back({loader->writeAddress, loader->writeAddress + uint64_t(loaderSize(*loader))});
            used.push_back({loader->writeAddress, loader->ramEnd});
            used.push_back({loader->stackTop - uint64_t(loader->stackBytes), loader->stackTop});
        } else {
            const RomWriteBuffer buffer = romWriteBufferForPart(row);
            used.push_back({buffer.address, buffer.address + uint64_t(buffer.copySize)});
        }
        for (const Range &range : used) {
            const QByteArray what = where + QByteArray(" [0x") + QByteArray::number(qulonglong(range.from), 16)
                                    + ", 0x" + QByteArray::number(qulonglong(range.to), 16) + ")";
            QVERIFY2(range.to > range.from, what);
            QVERIFY2(inside(range, local) || inside(range, other), what);
            for (const Range &kept : reserved)
                QVERIFY2(!overlaps(range, kept), what);
        }
    }
}

void StageChecks::crc16()
{
    const QByteArray check("123456789");
    QCOMPARE(ISP_thread::crc16(reinterpret_cast<const uint8_t *>(check.constData()), 9), uint16_t(0x4B37));
    QCOMPARE(ISP_thread::crc16(nullptr, 0), uint16_t(0xFFFF));

    // A whole block against the bitwise definition (reflected 0xA001, start 0xFFFF).
    QByteArray block(4096, 0);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 7919) >> 3);
    uint16_t expected = 0xFFFF;
    for (char c : block) {
        expected ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            expected = (expected & 1) ? uint16_t((expected >> 1) ^ 0xA001) : uint16_t(expected >> 1);
    }
    QCOMPARE(ISP_thread::crc16(reinterpret_cast<const uint8_t *>(block.constData()), 4096), expected);
}

void StageChecks::uuLines()
{
    char line[UU_LINE_CHARS + 1];
    const QByteArray abc = QByteArray("abc").repeated(15);
    QCOMPARE(uuEncodeLine(reinterpret_cast<const unsigned char *>(abc.constData()), 45, line), 63);
    QCOMPARE(QByteArray(line), "M" + QByteArray("86)C").repeated(15) + "\r\n");

    const unsigned char zeros[45] = {};
    uuEncodeLine(zeros, 45, line);
    QCOMPARE(QByteArray(line), "M" + QByteArray(60, '`') + "\r\n");

    const unsigned char ones[45] = {0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x83};
    uuEncodeLine(ones, 45, line);
    QCOMPARE(QByteArray(line).left(9), QByteArray("M____`!\"#"));
}

QTEST_GUILESS_MAIN(StageChecks)
#include "test_stage_checks.moc"
