// What the host relies on in the committed loader images: where they go, how they start, and
// that they fit the write command's padded size.
#include <QtTest>

#include "loaders/loader_images.h"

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
};

void LoaderImages::placementAndSize_data()
{
    QTest::addColumn<const LoaderImage *>("loader");
    QTest::addColumn<uint>("writeAddress");
    QTest::addColumn<uint>("goAddress");
    QTest::addColumn<bool>("thumb");
    QTest::addColumn<int>("paddedLimit");
    QTest::newRow("arm") << &armLoader << 0x40000300u << 0x40000300u << false << 3780;
    QTest::newRow("thumb") << &thumbLoader << 0x10000300u << 0x100004B0u << true << 4860;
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
        sum += word(thumbLoader, i);
    QCOMPARE(sum, 0u);
    QCOMPARE(word(thumbLoader, 0), 0x20001380u);
    QCOMPARE(word(thumbLoader, 1), thumbLoader.goAddress | 1u);
    for (int i = 2; i < 7; i++) {
        QVERIFY(inside(thumbLoader, word(thumbLoader, i) & ~1u));
        QCOMPARE(word(thumbLoader, i) & 1u, 1u);
    }
}

QTEST_APPLESS_MAIN(LoaderImages)
#include "test_loader_images.moc"
