// SPDX-License-Identifier: GPL-2.0-or-later
// The CRC-32 of an STM32 CRC unit: whole words, most significant byte first, no reflection.
#include <QtEndian>
#include <QTest>
#include <algorithm>

#include "image/stm32_crc32.h"
#include "tests/support/new_boot_image.h"

namespace {

// CRC-32/MPEG-2 over a byte stream, an independent way to the same numbers (it checks the
// bitwise reference too).
uint32_t crc32Mpeg2(const QByteArray &bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uint32_t(uint8_t(c)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

QByteArray littleEndianWord(uint32_t word)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(word, bytes.data());
    return bytes;
}

}  // namespace

class TestStm32Crc32 : public QObject {
    Q_OBJECT
private slots:
    void checkValues_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<uint>("start");
        QTest::addColumn<uint>("crc");
        QTest::newRow("abcd") << QByteArray("abcd") << 0xFFFFFFFFu << 0xA62F1C36u;
        QTest::newRow("abcdefgh") << QByteArray("abcdefgh") << 0xFFFFFFFFu << 0x18C4859Cu;
        QTest::newRow("one zero word") << QByteArray(4, '\0') << 0xFFFFFFFFu << 0xC704DD7Bu;
        QTest::newRow("dcba: bytes go in from the top of the word") << QByteArray("dcba") << 0xFFFFFFFFu << crc32Mpeg2("abcd");
        QTest::newRow("no words") << QByteArray() << 0x12345678u << 0x12345678u;
        // From start value 0 one word holding i in its low byte yields table entry i.
        QTest::newRow("table entry 1") << littleEndianWord(1) << 0u << 0x04C11DB7u;
        QTest::newRow("table entry 2") << littleEndianWord(2) << 0u << 0x09823B6Eu;
        QTest::newRow("table entry 255") << littleEndianWord(255) << 0u << 0xB1F740B4u;
    }

    void checkValues()
    {
        QFETCH(QByteArray, data);
        QFETCH(uint, start);
        QFETCH(uint, crc);
        QCOMPARE(STM32_CRC32::Calculate(data.constData(), uint32_t(data.size() / 4), start), crc);
    }

    void everyTableEntryMatchesThePolynomial()
    {
        for (uint32_t i = 0; i < 256; ++i)
            QCOMPARE(STM32_CRC32::Calculate(littleEndianWord(i).constData(), 1, 0), newboot::referenceCrc32(littleEndianWord(i), 0));
    }

    void longUnalignedBufferMatchesBitwiseAndMpeg2()
    {
        // An image's words need not be aligned in memory: start one byte into the buffer.
        QByteArray buffer(1 + 4 * 1000, '\0');
        uint32_t x = 0x2545F491u;
        for (int i = 0; i < buffer.size(); ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            buffer[i] = char(x);
        }
        const QByteArray words = buffer.mid(1);

        const uint32_t bitwise = newboot::referenceCrc32(words);
        QByteArray wordsMsbFirst;
        for (int i = 0; i < words.size(); i += 4) {
            QByteArray word = words.mid(i, 4);
            std::reverse(word.begin(), word.end());
            wordsMsbFirst += word;
        }
        const uint32_t crc = STM32_CRC32::Calculate(buffer.constData() + 1, 1000, 0xFFFFFFFFu);
        QCOMPARE(crc, bitwise);
        QCOMPARE(crc, crc32Mpeg2(wordsMsbFirst));
    }
};

QTEST_APPLESS_MAIN(TestStm32Crc32)
#include "test_stm32_crc32.moc"
