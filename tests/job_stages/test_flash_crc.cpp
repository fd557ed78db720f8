// SPDX-License-Identifier: GPL-2.0-or-later
// The CRC-32 the verification compares the chip's answers with (the LPC8xx ROM's "S" and our
// RAM loaders' FAST_CRC), held against an independent implementation: zlib's crc32. Known
// answers first, then random buffers of odd lengths and at odd offsets.
#include <QRandomGenerator>
#include <QTest>
#include <zlib.h>

#include "job/flash_crc.h"

namespace {

uint32_t zlibCrc(const QByteArray &bytes)
{
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

}  // namespace

class FlashCrc : public QObject {
    Q_OBJECT
private slots:
    void knownAnswers_data();
    void knownAnswers();
    void randomBuffers();
};

void FlashCrc::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint32_t>("crc");
    // The CRC's check value, which is also UM10800's example answer to S.
    QTest::newRow("check string") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("1 KiB erased flash") << QByteArray(1024, char(0xFF)) << 0xB83AFFF4u;
    QTest::newRow("nothing") << QByteArray() << 0u;
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0xD202EF8Du;
}

void FlashCrc::knownAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(uint32_t, crc);
    QCOMPARE(crc32Ieee(bytes.constData(), size_t(bytes.size())), crc);
    QCOMPARE(zlibCrc(bytes), crc);  // the oracle agrees with the table
}

void FlashCrc::randomBuffers()
{
    QRandomGenerator random(0x5EED);
    for (int length : {1, 3, 5, 63, 65, 511, 1023, 4097, 30001}) {
        QByteArray bytes(length + 3, '\0');
        for (char &b : bytes)
            b = char(random.bounded(256));
        for (int offset : {0, 1, 3}) {
            const QByteArray piece = bytes.mid(offset, length);
            QVERIFY2(crc32Ieee(piece.constData(), size_t(length)) == zlibCrc(piece),
                     qPrintable(QString("length %1 at offset %2").arg(length).arg(offset)));
        }
    }
}

QTEST_GUILESS_MAIN(FlashCrc)
#include "test_flash_crc.moc"
