// SPDX-License-Identifier: GPL-2.0-or-later
// Firmware files other than Intel HEX: an ELF's loadable segments at their load addresses, a
// raw binary at the address given, files refused for not being what their name claims; and
// the Intel HEX text written from memory read out of a chip, read back by the HEX reader.
#include <QTemporaryDir>
#include <QTest>

#include "image/chexbin.h"
#include "image/hex_writer.h"
#include "image/image_file.h"
#include "tests/support/elf_file.h"

using elf_file::Segment;

class ImageFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void elfDataGoesToItsLoadAddress();
    void loads_data();
    void loads();
    void hexTextReadsBack();

private:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    QTemporaryDir dir;
};

// Code at 0, initialised data linked to run at 0x10000000 but loaded behind the code at
// 0x1000, .bss only in RAM, a note segment: the image is code, filler, data.
void ImageFiles::elfDataGoesToItsLoadAddress()
{
    const QByteArray code(0x900, '\x11');
    const QByteArray data(0x40, '\x22');
    const QByteArray elf = elf_file::build({
        {elf_file::PT_LOAD_TYPE, 0, 0, code, uint32_t(code.size())},
        {elf_file::PT_LOAD_TYPE, 0x10000000, 0x1000, data, 0x100},
        {elf_file::PT_LOAD_TYPE, 0x10000100, 0x10000100, QByteArray(), 0x400},
        {elf_file::PT_NOTE_TYPE, 0x2000, 0x2000, QByteArray(8, '\x33'), 8},
    });
    QByteArray image;
    uint32_t base = 1;
    QCOMPARE(loadImageFile(write("app.elf", elf), {}, &image, &base), 0);
    QCOMPARE(base, 0u);
    QCOMPARE(image, code + QByteArray(0x1000 - code.size(), char(0xFF)) + data);
}

void ImageFiles::loads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hasAddress");
    QTest::addColumn<int>("code");
    QTest::addColumn<uint>("base");
    const QByteArray hexText = ":0400000001020304F2\r\n:00000001FF\r\n";
    const QByteArray arm = elf_file::build({{elf_file::PT_LOAD_TYPE, 0x2000, 0x2000, "abcd", 4}});
    QTest::newRow("binary at its address") << "app.bin" << QByteArray("\x01\x02\x03\x04", 4) << true << 0 << 0x2000u;
    QTest::newRow("binary without address") << "app.bin" << QByteArray("\x01\x02", 2) << false << 0x1012 << 0u;
    QTest::newRow("binary that is an ELF file") << "app.bin" << arm << true << 0x1013 << 0u;
    QTest::newRow("binary that is HEX text") << "app.BIN" << hexText << true << 0x1013 << 0u;
    QTest::newRow("empty binary") << "app.bin" << QByteArray() << true << 0x1004 << 0u;
    QTest::newRow("ELF at its load address") << "app.axf" << arm << false << 0 << 0x2000u;
    QTest::newRow("ELF that is HEX text") << "app.elf" << hexText << false << 0x1010 << 0u;
    QTest::newRow("ELF of another machine")
        << "app.elf" << elf_file::build({{elf_file::PT_LOAD_TYPE, 0, 0, "abcd", 4}}, elf_file::MACHINE_X86)
        << false << 0x1010 << 0u;
    QTest::newRow("ELF cut inside its header") << "app.elf" << arm.left(30) << false << 0x1010 << 0u;
    QTest::newRow("ELF with nothing to load")
        << "app.elf" << elf_file::build({{elf_file::PT_LOAD_TYPE, 0x10000000, 0x10000000, QByteArray(), 64}})
        << false << 0x1011 << 0u;
    QTest::newRow("ELF whose segment passes the file end") << "app.out" << arm.left(arm.size() - 2) << false << 0x1011
                                                           << 0u;
    QTest::newRow("HEX stays HEX") << "app.hex" << hexText << false << 0 << 0u;
}

void ImageFiles::loads()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, hasAddress);
    QFETCH(int, code);
    QFETCH(uint, base);
    RawAddress raw;
    raw.given = hasAddress;
    raw.address = 0x2000;
    QByteArray image;
    uint32_t at = 0;
    QCOMPARE(loadImageFile(write(name, content), raw, &image, &at), code);
    if (code != 0)
        return;
    QCOMPARE(at, base);
    QCOMPARE(image.size(), 4);
}

// Pieces across a 64 KiB boundary and far apart: the HEX reader gives the same bytes back,
// with erased flash between them.
void ImageFiles::hexTextReadsBack()
{
    QByteArray first(0x30, '\0');
    for (int i = 0; i < first.size(); ++i)
        first[i] = char(i * 13 + 1);
    const QByteArray second(0x25, '\x5A');
    const QByteArray text = intelHexText({{0x1000FFF0, first}, {0x10020002, second}});
    QVERIFY(text.endsWith(":00000001FF\r\n"));
    CHexBin hexBin;
    QCOMPARE(hexBin.LoadHexFromMemory(text), 0);
    QCOMPARE(hexBin.GetBaseAddress(), 0x1000FFF0u);
    const QByteArray image = hexBin.GetBin();
    QCOMPARE(image.left(first.size()), first);
    QCOMPARE(image.mid(0x10020002 - 0x1000FFF0), second);
    QCOMPARE(image.mid(first.size(), 0x10020002 - 0x1000FFF0 - first.size()).count(char(0xFF)),
             0x10020002 - 0x1000FFF0 - first.size());
}

QTEST_GUILESS_MAIN(ImageFiles)
#include "test_image_files.moc"
