// SPDX-License-Identifier: GPL-2.0-or-later
// HEX text to binary image and base address, and the two image marks.
#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "image/chexbin.h"
#include "job/error_codes.h"

static_assert(int(HEX_LOAD_OPEN_ERROR) == int(ERR_HEX_OPEN) &&
                  int(HEX_LOAD_CHECKSUM_ERROR) == int(ERR_HEX_CHECKSUM) &&
                  int(HEX_LOAD_LINE_LENGTH_ERROR) == int(ERR_HEX_LINE_LENGTH) &&
                  int(HEX_LOAD_TOO_LARGE) == int(ERR_HEX_TOO_LARGE) &&
                  int(HEX_LOAD_NO_DATA) == int(ERR_HEX_NO_DATA) &&
                  int(HEX_LOAD_CUT_SHORT) == int(ERR_HEX_CUT_SHORT) &&
                  int(HEX_LOAD_NOT_A_FILE) == int(ERR_HEX_NOT_A_FILE) &&
                  int(HEX_LOAD_ELF) == int(ERR_HEX_ELF) && int(HEX_LOAD_BINARY) == int(ERR_HEX_BINARY) &&
                  int(HEX_LOAD_OVERLAP) == int(ERR_HEX_OVERLAP) &&
                  int(HEX_LOAD_CANCELLED) == int(JOB_CANCELLED),
              "the image's load results are the job's HEX error codes");

namespace {

const uint32_t NO_BASE = CHexBin::NO_BASE_ADDRESS;

QByteArray holes(int n)
{
    return QByteArray(n, char(0xFF));
}

// A file whose medium fails after the first failAt bytes (a USB stick pulled out, a network
// share gone): reads up to there succeed, every read behind it reports an error.
class FailingFile : public QIODevice {
public:
    FailingFile(const QByteArray &text, qint64 failAt) : text(text), failAt(failAt) {}
    qint64 size() const override { return text.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = pos();
        if (at >= failAt)
            return -1;
        const qint64 n = qMin(maxSize, qMin<qint64>(failAt, text.size()) - at);
        memcpy(data, text.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray text;
    qint64 failAt;
};

QString fixture(const char *name)
{
    return QStringLiteral(FIXTURE_DIR "/") + name;
}

}  // namespace

class TestHexConversion : public QObject {
    Q_OBJECT
private slots:
    void conversion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("base");
        QTest::addColumn<QByteArray>("image");

        QTest::newRow("ascending records with a hole")
            << QByteArray(":020000040000FA\n:042000001122334432\n:042010005566778812\n:00000001FF\n")
            << 0 << 0x2000u << QByteArray::fromHex("11223344") + holes(12) + QByteArray::fromHex("55667788");
        QTest::newRow("extended linear address")
            << QByteArray(":020000040800F2\n:0100000011EE\n:00000001FF\n") << 0 << 0x08000000u << QByteArray("\x11");
        QTest::newRow("extended segment address")
            << QByteArray(":020000021000EC\n:0100000011EE\n:00000001FF\n") << 0 << 0x10000u << QByteArray("\x11");
        QTest::newRow("segment plus linear address wraps at 32 bits")
            << QByteArray(":02000002FFFFFE\n:02000004FFFFFC\n:01001000AB44\n:00000001FF\n") << 0 << 0x000F0000u
            << QByteArray("\xAB");
        QTest::newRow("data behind the end-of-file record")
            << QByteArray(":0100000011EE\n:00000001FF\n:0100010022DC\n") << 0 << 0u << QByteArray("\x11\x22");
        QTest::newRow("types 03 and 05 change nothing")
            << QByteArray(":0400000300001000E9\n:0400000508000131BD\n:0100000011EE\n:00000001FF\n") << 0 << 0u
            << QByteArray("\x11");
        // Nothing to program is refused here, before any link is opened.
        QTest::newRow("only the end-of-file record")
            << QByteArray(":00000001FF\n") << int(HEX_LOAD_NO_DATA) << NO_BASE << QByteArray();
        QTest::newRow("only address records")
            << QByteArray(":020000040800F2\n:0400000508000131BD\n:00000001FF\n") << int(HEX_LOAD_NO_DATA)
            << NO_BASE << QByteArray();
        QTest::newRow("empty input") << QByteArray() << int(HEX_LOAD_NO_DATA) << NO_BASE << QByteArray();
        QTest::newRow("last line without line feed")
            << QByteArray(":0100000011EE\n:0100010022DC\n:00000001FF") << 0 << 0u << QByteArray("\x11\x22");
        // A copy cut short: whatever it holds, its tail is missing.
        QTest::newRow("no end-of-file record")
            << QByteArray(":0100000011EE\n:0100010022DC\n") << int(HEX_LOAD_CUT_SHORT) << 0u << QByteArray("\x11\x22");
        QTest::newRow("cut inside the end-of-file record")
            << QByteArray(":0100000011EE\n:000000") << int(HEX_LOAD_CUT_SHORT) << 0u << QByteArray("\x11");
        // Another kind of file gets its own answer before the HEX reader sees it.
        QTest::newRow("ELF file") << QByteArray("\x7F" "ELF\x01\x01\x01", 7) + QByteArray(64, '\0')
                                  << int(HEX_LOAD_ELF) << NO_BASE << QByteArray();
        QTest::newRow("raw binary: a vector table")
            << QByteArray::fromHex("0080001099010000") << int(HEX_LOAD_BINARY) << NO_BASE << QByteArray();
        QTest::newRow("byte order mark and blank lines before HEX")
            << QByteArray("\xEF\xBB\xBF\r\n\r\n:0100000011EE\n:00000001FF\n") << 0 << 0u << QByteArray("\x11");
        // Read in text mode, a line of a lone CR is empty; it is no read error.
        QTest::newRow("a lone CR after the last line")
            << QByteArray(":0100000011EE\n:00000001FF\n\r") << 0 << 0u << QByteArray("\x11");
        QTest::newRow("lines ended by CR alone")
            << QByteArray(":0100000011EE\r:0100010022DC\r\r:00000001FF\r") << 0 << 0u << QByteArray("\x11\x22");

        // Records out of address order are placed by address: nothing is lost or shifted.
        // Two records that disagree on a byte: no choice between them is safe to program.
        QTest::newRow("record inside the image with other data is refused")
            << QByteArray(":080000000102030405060708D4\n:02000200AABB97\n:00000001FF\n") << int(HEX_LOAD_OVERLAP) << 0u
            << QByteArray::fromHex("0102030405060708");
        QTest::newRow("record inside the image with the same data is taken")
            << QByteArray(":080000000102030405060708D4\n:020002000304F5\n:00000001FF\n") << 0 << 0u
            << QByteArray::fromHex("0102030405060708");
        QTest::newRow("record below the base grows the image at the front")
            << QByteArray(":02001000AABB89\n:02000800CCDD4D\n:00000001FF\n") << 0 << 0x8u
            << QByteArray::fromHex("CCDD") + holes(6) + QByteArray::fromHex("AABB");
        QTest::newRow("records top down with a hole")
            << QByteArray(":02002000AABB79\n:02001000CCDD45\n:02000E000102ED\n:00000001FF\n") << 0 << 0xEu
            << QByteArray::fromHex("0102CCDD") + holes(14) + QByteArray::fromHex("AABB");
        QTest::newRow("record straddling the base, agreeing")
            << QByteArray(":02001000AABB89\n:04000E000102AABB86\n:00000001FF\n") << 0 << 0xEu << QByteArray::fromHex("0102AABB");
        QTest::newRow("record straddling the base, disagreeing")
            << QByteArray(":02001000AABB89\n:04000E0001020304E4\n:00000001FF\n") << int(HEX_LOAD_OVERLAP) << 0xEu
            << holes(2) + QByteArray::fromHex("AABB");
        QTest::newRow("address 0xFFFFFFFF is a real base, not 'no base'")
            << QByteArray(":02000004FFFFFC\n:01FFFF00778A\n:01FFFE00669C\n:00000001FF\n") << 0 << 0xFFFFFFFEu
            << QByteArray("\x66\x77");

        QTest::newRow("record running past 4 GiB")
            << QByteArray(":02000004FFFFFC\n:02FFFF00778801\n") << int(HEX_LOAD_TOO_LARGE) << NO_BASE << QByteArray();
        QTest::newRow("record beyond 64 MiB above the base keeps what was placed")
            << QByteArray(":0100000011EE\n:020000040400F6\n:0100000011EE\n:0100010022DC\n")
            << int(HEX_LOAD_TOO_LARGE) << 0u << QByteArray("\x11");
        QTest::newRow("record 64 MiB below the base")
            << QByteArray(":020000040400F6\n:0100000011EE\n:020000040000FA\n:0100000011EE\n")
            << int(HEX_LOAD_TOO_LARGE) << 0x04000000u << QByteArray("\x11");

        QTest::newRow("checksum error keeps what was placed before")
            << QByteArray(":0100000011EE\n:0100010022DD\n") << int(HEX_LOAD_CHECKSUM_ERROR) << 0u << QByteArray("\x11");
        QTest::newRow("nothing is placed behind an error on the same line")
            << QByteArray(":0100000011EE:0100010022DD:0100020033CA\n") << int(HEX_LOAD_CHECKSUM_ERROR) << 0u
            << QByteArray("\x11");
        // A cut record is checked against the byte where its checksum would stand; the record
        // before leaves 0xFE there, the right checksum for a cut :03000000 01.
        QTest::newRow("cut record with a matching byte: line length error")
            << QByteArray(":0200000000FE00\n:0300000001\n:0100010022DC\n") << int(HEX_LOAD_LINE_LENGTH_ERROR) << 0u
            << QByteArray::fromHex("00FE");
        QTest::newRow("cut record with another byte: checksum error")
            << QByteArray(":0200000000FD01\n:0300000001\n") << int(HEX_LOAD_CHECKSUM_ERROR) << 0u
            << QByteArray::fromHex("00FD");
        QTest::newRow("record cut by the end of the input")
            << QByteArray(":0200000000FE00\n:0300000001") << int(HEX_LOAD_LINE_LENGTH_ERROR) << 0u
            << QByteArray::fromHex("00FE");
    }

    void conversion()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, result);
        QFETCH(uint, base);
        QFETCH(QByteArray, image);
        CHexBin hex;
        QCOMPARE(hex.LoadHexFromMemory(text), result);
        QCOMPARE(hex.GetBaseAddress(), base);
        QCOMPARE(hex.GetBin().toHex(), image.toHex());
    }

    // The operator must find both records in the file: the refusal names their lines, however
    // far apart and in whichever order they come.
    void overlapNamesBothLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("earlier");
        QTest::addColumn<int>("later");
        QTest::newRow("neighbours") << QByteArray(":0100000011EE\n:0100000022DD\n:00000001FF\n") << 1 << 2;
        QTest::newRow("apart, the later one partly over the earlier")
            << QByteArray(":020000040000FA\n:0400100001020304E2\n:0100000011EE\n:02001200AA033F\n:00000001FF\n")
            << 2 << 4;
        QTest::newRow("behind an extended address record")
            << QByteArray(":020000040001F9\n:0100000011EE\n:020000040000FA\n:0100000011EE\n"
                          ":020000040001F9\n:0100000022DD\n:00000001FF\n")
            << 2 << 6;
    }
    void overlapNamesBothLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, earlier);
        QFETCH(int, later);
        CHexBin hex;
        QCOMPARE(hex.LoadHexFromMemory(text), int(HEX_LOAD_OVERLAP));
        int first = -1, second = -1;
        CHexBin::GetOverlapLines(&first, &second);
        QCOMPARE(first, earlier);
        QCOMPARE(second, later);
    }

    // A FIFO would wait for a writer and a device never ends: both are refused at once.
    void notARegularFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("app.hex"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        CHexBin hex;
        QCOMPARE(hex.LoadHex(fifo), int(HEX_LOAD_NOT_A_FILE));
        QCOMPARE(hex.LoadHex(QStringLiteral("/dev/zero")), int(HEX_LOAD_NOT_A_FILE));
        QCOMPARE(hex.LoadHex(QStringLiteral(FIXTURE_DIR)), int(HEX_LOAD_NOT_A_FILE));
    }

    // A stop request ends a long conversion between two pieces, with nothing kept.
    void stopEndsTheConversion()
    {
        QByteArray text;
        for (int i = 0; i < 20000; ++i)
            text += ":0100000011EE\n";
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        int asked = 0;
        CHexBin hex;
        QCOMPARE(hex.LoadHexFrom(buffer, [&asked] { return ++asked == 3; }), int(HEX_LOAD_CANCELLED));
        QCOMPARE(asked, 3);
        QVERIFY(hex.GetBin().isEmpty());
    }

    void imageMayFillExactly64MiB()
    {
        CHexBin hex;
        QCOMPARE(hex.LoadHexFromMemory(":010000009966\n:0200000403FFF8\n:01FFFF005AA7\n:00000001FF\n"), 0);
        const QByteArray image = hex.GetBin();
        QCOMPARE(uint32_t(image.size()), CHexBin::MAX_IMAGE_SIZE);
        QCOMPARE(uint8_t(image.front()), uint8_t(0x99));
        QCOMPARE(uint8_t(image.back()), uint8_t(0x5A));
        QCOMPARE(uint8_t(image.at(image.size() / 2)), uint8_t(0xFF));
    }

    void files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("base");
        QTest::addColumn<QByteArray>("image");

        QTest::newRow("CR LF, lower case, two records per line, type 04, a hole")
            << fixture("crlf_lowercase_two_per_line.hex") << 0 << 0x08000000u
            << QByteArray::fromHex("0020002031010008" "3d0100083f010008" "4101000843010008" "4501000800000000") +
                   holes(0x20) + QByteArray::fromHex("00bf704710b5044c" "20680130");
        QTest::newRow("LF, data across a 64 KiB boundary, a hole")
            << fixture("lf_across_64k.hex") << 0 << 0xFFF0u
            << QByteArray::fromHex("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF" "000102030405060708090A0B0C0D0E0F") +
                   holes(0xF0) + QByteArray::fromHex("AAAAAAAA");
        QTest::newRow("checksum error in line 5: lines 6 and 7 are not read")
            << fixture("checksum_error_line5.hex") << int(HEX_LOAD_CHECKSUM_ERROR) << 0u
            << QByteArray::fromHex("0102030405060708090A0B0C");
        QTest::newRow("missing file") << fixture("no_such_file.hex") << int(HEX_LOAD_OPEN_ERROR) << NO_BASE
                                      << QByteArray();
    }

    void files()
    {
        QFETCH(QString, file);
        QFETCH(int, result);
        QFETCH(uint, base);
        QFETCH(QByteArray, image);
        CHexBin hex;
        hex.LoadHexFromMemory(":020000040001F9\n:0100000011EE\n");  // an earlier load must leave nothing
        QCOMPARE(hex.LoadHex(file), result);
        QCOMPARE(hex.GetBaseAddress(), base);
        QCOMPARE(hex.GetBin().toHex(), image.toHex());
    }

    // A read error ends the load with the open error, never with the part read so far.
    void readError_data()
    {
        QTest::addColumn<int>("failAt");
        QTest::newRow("at the start") << 0;
        QTest::newRow("inside the second record") << 20;
        QTest::newRow("between two lines") << 14;
        QTest::newRow("before the end-of-file record") << 28;
    }
    void readError()
    {
        QFETCH(int, failAt);
        const QByteArray text(":0100000011EE\n:0100010022DC\n:00000001FF\n");
        FailingFile file(text, failAt);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CHexBin hex;
        QCOMPARE(hex.LoadHexFrom(file), int(HEX_LOAD_OPEN_ERROR));
        // The same bytes without the failure load whole.
        FailingFile sound(text, text.size());
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(hex.LoadHexFrom(sound), 0);
        QCOMPARE(hex.GetBin(), QByteArray("\x11\x22"));
    }

    void extendedAddressDoesNotCarryIntoTheNextLoad()
    {
        CHexBin hex;
        QCOMPARE(hex.LoadHexFromMemory(":020000040001F9\n:020000021000EC\n:0100000011EE\n:00000001FF\n"), 0);
        QCOMPARE(hex.GetBaseAddress(), 0x00020000u);
        QCOMPARE(hex.LoadHexFromMemory(":0100100011DE\n:00000001FF\n"), 0);
        QCOMPARE(hex.GetBaseAddress(), 0x10u);
    }

    void imageIsSharedByAllInstancesAndOutlivesThem()
    {
        {
            CHexBin loader;
            QCOMPARE(loader.LoadHexFromMemory(":0100000011EE\n:00000001FF\n"), 0);
        }
        CHexBin reader;
        QByteArray copy = reader.GetBin();
        QCOMPARE(copy, QByteArray("\x11"));
        copy[0] = 0x55;  // the caller's copy changes alone
        QCOMPARE(reader.GetBin(), QByteArray("\x11"));
    }

    void universalMarker_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("marked");
        const QByteArray front(20, '\0');
        QTest::newRow("marker word at offset 20") << front + QByteArray::fromHex("03100620") << true;
        QTest::newRow("marker inside a longer image")
            << front + QByteArray::fromHex("03100620") + QByteArray(100, 'x') << true;
        QTest::newRow("23 bytes, marker cut") << front + QByteArray::fromHex("031006") << false;
        QTest::newRow("other word") << front + QByteArray::fromHex("03100621") << false;
        QTest::newRow("byte order reversed") << front + QByteArray::fromHex("20061003") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void universalMarker()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, marked);
        QCOMPARE(CHexBin::CheckUniversalMarker(image), marked);
    }

    void universalHeader_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("universal");

        const QByteArray frame = QByteArray::fromHex("F01BFA51");
        QByteArray header = QByteArray(0x1000, '\0') + frame + QByteArray(0x14, '\0') + frame;
        header[0x1005] = char(0xFF);
        QTest::newRow("framed header, byte 0x1005 is FF") << header << true;
        QTest::newRow("longer image") << header + QByteArray(64, '\0') << true;
        QTest::newRow("one byte short") << header.left(0x101B) << false;
        QByteArray notUniversal = header;
        notUniversal[0x1005] = char(0xFE);
        QTest::newRow("byte 0x1005 is FE") << notUniversal << false;
        QByteArray noEndFrame = header;
        noEndFrame[0x1018] = 0;
        QTest::newRow("end frame missing") << noEndFrame << false;
        QByteArray noStartFrame = header;
        noStartFrame[0x1003] = 0;
        QTest::newRow("start frame missing") << noStartFrame << false;
    }

    void universalHeader()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, universal);
        QCOMPARE(CHexBin::CheckUniversalHeader(image), universal);
    }
};

QTEST_APPLESS_MAIN(TestHexConversion)
#include "test_hex_conversion.moc"
