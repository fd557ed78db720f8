// SPDX-License-Identifier: GPL-2.0-or-later
// What the host relies on in the committed loader images: where they go, how they start, and
// that they fit the write command's padded size.
#include <QTest>

#include "loaders/loader_images.h"

extern "C" {
#include "loaders/common/loader_params.h"
}

Q_DECLARE_METATYPE(const LoaderImage *)

namespace {

uint32_t word(const LoaderImage &loader, int index)
{
    const unsigned char *p = loader.bytes + 4 * index;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool inside(const LoaderImage &loader, uint32_t address)
{
    return address >= loader.writeAddress && address < loader.writeAddress + uint32_t(loader.size);
}

}  // namespace

class LoaderImages : public QObject {
    Q_OBJECT
private slots:
    void placementAndSize_data();
    void placementAndSize();
    void armStartsWithVectorTable();
    void thumbVectorTableIsValid();
    void cortexLoadersStartWithTheirEntry_data();
    void cortexLoadersStartWithTheirEntry();
    void crystalIsPatchedIntoParameterBlock_data();
    void crystalIsPatchedIntoParameterBlock();
};

void LoaderImages::placementAndSize_data()
{
    QTest::addColumn<const LoaderImage *>("loader");
    QTest::addColumn<uint>("writeAddress");
    QTest::addColumn<uint>("goAddress");
    QTest::addColumn<bool>("thumb");
    QTest::addColumn<int>("paddedLimit");
    // The ARM loader's image, .bss (with the 8 KiB block) and stacks share 0x40000300..
    // 0x40003EE0; its linker script checks the sum, this the part that is sent (the LZ4
    // decoder and its frame took it from 5040 to 5400, the PLL search shared with the LPC17xx
    // loader to 5580, the flash read-out to 5760).
    QTest::newRow("arm") << &armLoader << 0x40000300u << 0x40000300u << false << 5760;
    QTest::newRow("thumb") << &lpc43Loader << 0x10000300u << 0x100004B0u << true << 4860;
    // Image, .bss and stack below 0x10001EE0 (LPC11xx) or 0x10003EE0 (LPC17xx): their linker
    // scripts check the sum.
    QTest::newRow("lpc17") << &lpc17Loader << 0x10000300u << 0x10000300u << true << 4500;
    QTest::newRow("lpc11") << &lpc11Loader << 0x10000300u << 0x10000300u << true << 2700;
}

void LoaderImages::placementAndSize()
{
    QFETCH(const LoaderImage *, loader);
    QFETCH(uint, writeAddress);
    QFETCH(uint, goAddress);
    QFETCH(bool, thumb);
    QFETCH(int, paddedLimit);

    QCOMPARE(loader->writeAddress, writeAddress);
    QCOMPARE(loader->goAddress, goAddress);
    QCOMPARE(loader->thumb, thumb);
    QVERIFY(inside(*loader, loader->goAddress));
    // Sent in whole groups of four 45-byte UU lines.
    const int padded = (loaderSize(*loader) + 179) / 180 * 180;
    QVERIFY2(padded <= paddedLimit, qPrintable(QString("padded size %1").arg(padded)));
    QVERIFY(loader->provenance && *loader->provenance);
    // The family traits reach each image by the id it carries.
    QCOMPARE(carriedLoader(loader->id), loader);
}

void LoaderImages::armStartsWithVectorTable()
{
    // Eight "LDR PC, [PC, #24]", each loading its handler from the table right behind them.
    for (int i = 0; i < 8; i++)
        QCOMPARE(word(armLoader, i), 0xE59FF018u);
    // "G ... A" enters at the first byte, so the reset handler must be ARM code in the image.
    const uint32_t reset = word(armLoader, 8);
    QVERIFY(inside(armLoader, reset));
    QCOMPARE(reset & 3u, 0u);
    for (int i = 9; i < 16; i++)
        QVERIFY(inside(armLoader, word(armLoader, i)));
}

void LoaderImages::thumbVectorTableIsValid()
{
    uint32_t sum = 0;
    for (int i = 0; i < 8; i++)
        sum += word(lpc43Loader, i);
    QCOMPARE(sum, 0u);
    QCOMPARE(word(lpc43Loader, 0), 0x20001380u);
    QCOMPARE(word(lpc43Loader, 1), lpc43Loader.goAddress | 1u);
    for (int i = 2; i < 7; i++) {
        QVERIFY(inside(lpc43Loader, word(lpc43Loader, i) & ~1u));
        QCOMPARE(word(lpc43Loader, i) & 1u, 1u);
    }
}

void LoaderImages::cortexLoadersStartWithTheirEntry_data()
{
    QTest::addColumn<const LoaderImage *>("loader");
    QTest::newRow("lpc17") << &lpc17Loader;
    QTest::newRow("lpc11") << &lpc11Loader;
}

// "G 268436224 T" enters at the first byte: it must be the start-up code (CPSID I first), not a
// vector table, with the parameter block right behind it.
void LoaderImages::cortexLoadersStartWithTheirEntry()
{
    QFETCH(const LoaderImage *, loader);
    QCOMPARE(loader->goAddress, loader->writeAddress);
    QCOMPARE(int(loader->bytes[0] | loader->bytes[1] << 8), 0xB672);
    QVERIFY(loader->paramsOffset < 64);
}

void LoaderImages::crystalIsPatchedIntoParameterBlock_data()
{
    QTest::addColumn<const LoaderImage *>("loader");
    QTest::newRow("arm") << &armLoader;
    QTest::newRow("thumb") << &lpc43Loader;
    QTest::newRow("lpc17") << &lpc17Loader;
    QTest::newRow("lpc11") << &lpc11Loader;
}

void LoaderImages::crystalIsPatchedIntoParameterBlock()
{
    QFETCH(const LoaderImage *, loader);
    const int at = loader->paramsOffset;
    QVERIFY(at > 0 && at % 4 == 0 && at + 8 <= loader->size);
    QCOMPARE(word(*loader, at / 4), LOADER_PARAMS_MAGIC);
    QCOMPARE(word(*loader, at / 4 + 1), LOADER_DEFAULT_CRYSTAL_KHZ);

    const std::vector<unsigned char> patched = loaderBytesFor(*loader, 14746);
    QCOMPARE(int(patched.size()), loader->size);
    for (int i = 0; i < loader->size; i++) {
        if (i >= at + 4 && i < at + 8)
            QCOMPARE(patched[i], static_cast<unsigned char>(14746u >> (8 * (i - at - 4))));
        else
            QCOMPARE(patched[i], loader->bytes[i]);
    }
}

QTEST_APPLESS_MAIN(LoaderImages)
#include "test_loader_images.moc"
