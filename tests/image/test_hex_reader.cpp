// SPDX-License-Identifier: GPL-2.0-or-later
// The HEX reader on its own: this program supplies OnHexRecord and writes down every report.
#include <QStringList>
#include <QTest>

#include "image/hex_reader.h"

namespace {

QStringList recorded;
bool acceptRecords = true;

// One report as text: type, received/announced byte count, segment:address, data, checksum error.
QString describe(const HexState *state, uint8_t type, uint8_t checksumError)
{
    const QByteArray data(reinterpret_cast<const char *>(state->data), state->length);
    return QString::asprintf("%u %u/%u @%04X:%08X [%s] e%02X", unsigned(type), unsigned(state->length),
                             unsigned(state->lineLength), unsigned(state->segment),
                             unsigned(state->address), data.toHex().toUpper().constData(),
                             unsigned(checksumError));
}

void readAll(HexState *state, const QByteArray &input)
{
    HexBeginRead(state);
    HexReadBytes(state, input.constData(), input.size());
    HexFinishRecord(state);
}

}  // namespace

bool OnHexRecord(HexState *state, uint8_t recordType, uint8_t checksumError)
{
    recorded << describe(state, recordType, checksumError);
    return acceptRecords;
}

class TestHexReader : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        recorded.clear();
        acceptRecords = true;
    }

    void reports_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");

        const QString plain = "0 3/3 @0000:00000000 [010203] e00";
        const QString eof = "1 0/0 @0000:00000000 [] e00";
        QTest::newRow("data record") << QByteArray(":03000000010203F7") << QStringList{plain};
        QTest::newRow("lower case") << QByteArray(":03000000010203f7") << QStringList{plain};
        QTest::newRow("blanks, CR and non-hex letters inside")
            << QByteArray(":03 0000\r00 01x02\tG03 F7\r\n") << QStringList{plain};
        QTest::newRow("wrong checksum: error is expected XOR received")
            << QByteArray(":03000000010203F0") << QStringList{"0 3/3 @0000:00000000 [010203] e07"};
        QTest::newRow("end of file") << QByteArray(":00000001FF") << QStringList{eof};
        QTest::newRow("two records on one line")
            << QByteArray(":0100000011EE:0100010022DC")
            << QStringList{"0 1/1 @0000:00000000 [11] e00", "0 1/1 @0000:00000001 [22] e00"};
        QTest::newRow("type 08 dropped, its digits skipped up to the next colon")
            << QByteArray(":0100000801F6 0102:00000001FF") << QStringList{eof};
        QTest::newRow("type 11 dropped") << QByteArray(":00000011EF:00000001FF") << QStringList{eof};
        QTest::newRow("data record with count 0") << QByteArray(":0000000000") << QStringList{};
        QTest::newRow("colon cuts a data record after its first byte")
            << QByteArray(":0300000001:00000001FF")
            << QStringList{"0 1/3 @0000:00000000 [01] eFE", eof};
        QTest::newRow("colon cuts a data record before its first byte")
            << QByteArray(":03000000:00000001FF") << QStringList{eof};
        QTest::newRow("colon cuts the header") << QByteArray(":0300:00000001FF") << QStringList{eof};
        QTest::newRow("end of input cuts a data record")
            << QByteArray(":0300000001") << QStringList{"0 1/3 @0000:00000000 [01] eFE"};
        QTest::newRow("end of input cuts a type 01 record behind its type")
            << QByteArray(":02000001") << QStringList{"1 0/2 @0000:00000000 [] eFF"};
        QTest::newRow("type 04 is reported with the address from before it")
            << QByteArray(":020000040001F9:020000040002F8:0100100011DE")
            << QStringList{"4 2/2 @0000:00000000 [0001] e00", "4 2/2 @0000:00010000 [0002] e00",
                           "0 1/1 @0000:00020010 [11] e00"};
        QTest::newRow("type 04 uses only its first two bytes")
            << QByteArray(":03000004000102F6:0100100011DE")
            << QStringList{"4 3/3 @0000:00000000 [000102] e00", "0 1/1 @0000:00010010 [11] e00"};
        QTest::newRow("type 02 sets the segment")
            << QByteArray(":020000021000EC:0100000011EE")
            << QStringList{"2 2/2 @0000:00000000 [1000] e00", "0 1/1 @1000:00000000 [11] e00"};
    }

    void reports()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        HexState state;
        readAll(&state, input);
        QCOMPARE(recorded, expected);
        QCOMPARE(int(state.flags), 0);  // back outside a record
        QCOMPARE(int(state.length), 0);
    }

    void refusedExtendedAddressStaysUnchanged()
    {
        acceptRecords = false;
        HexState state;
        readAll(&state, ":020000040001F9:020000021000EC:0100000011EE");
        QCOMPARE(recorded.value(2), QString("0 1/1 @0000:00000000 [11] e00"));
    }

    void fullLengthRecord()
    {
        // 255 data bytes put the checksum in the last byte of the buffer.
        QByteArray record = ":FF000000";
        uint8_t sum = 0xFF;
        for (int i = 0; i < 255; ++i) {
            record += QByteArray::number(0x100 + i, 16).right(2);
            sum = uint8_t(sum + i);
        }
        record += QByteArray::number(0x100 + uint8_t(0x100 - sum), 16).right(2);
        HexState state;
        readAll(&state, record);
        QCOMPARE(recorded.size(), 1);
        QVERIFY(recorded[0].startsWith("0 255/255 @0000:00000000 [000102"));
        QVERIFY(recorded[0].endsWith("FDFE] e00"));
    }

    void readBytesWithoutCountFeedsNothing()
    {
        const char record[] = ":00000001FF";
        HexState state;
        HexBeginRead(&state);
        HexReadBytes(&state, record, 0);
        HexReadBytes(&state, record, -1);
        HexFinishRecord(&state);
        QVERIFY(recorded.isEmpty());
    }

    void piecesBehaveLikeWholeInput()
    {
        const QByteArray input = ":020000040001F9:0300000001\n0203F7\r\n:00000001FF";
        HexState state;
        readAll(&state, input);
        const QStringList whole = recorded;
        recorded.clear();
        HexBeginRead(&state);
        for (char c : input)
            HexReadChar(&state, c);
        HexFinishRecord(&state);
        QCOMPARE(recorded, whole);
        QCOMPARE(whole.value(1), QString("0 3/3 @0000:00010000 [010203] e00"));
    }
};

QTEST_APPLESS_MAIN(TestHexReader)
#include "test_hex_reader.moc"
