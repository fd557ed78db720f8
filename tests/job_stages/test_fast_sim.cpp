// SPDX-License-Identifier: GPL-2.0-or-later
// The fast download against the simulated chip running the real RAM loaders: block order,
// sizes and headers, the bank command, progress, the error codes 0x6000 to 0x6003, and the
// framed blocks' recovery from a refused block, a lost byte and a lost answer.
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "job/fast_frames.h"
#include "tests/job_stages/stage_fixture.h"

using namespace stagetest;

namespace {

// An LZ4 block's stored length depends on the compressor's version: it is left out.
QStringList fastEvents(const QJsonObject &report)
{
    static const QRegularExpression storedLength(" length=\\d+ framed lz4");
    QStringList events;
    for (const QString &command : SimChip::commands(report))
        if (command.startsWith("fast "))
            events << QString(command).replace(storedLength, " framed lz4");
    return events;
}

QByteArray firstBlockHeader(const WireLog &wire)
{
    for (const QByteArray &item : wire.sent)
        if (item.size() == 7 && item[0] == 'C')
            return item;
    return {};
}

QString block(int offset, int length)
{
    return QStringLiteral("fast block offset=%1 length=%2").arg(offset).arg(length);
}

QString frame(int offset, int length) { return block(offset, length) + " framed"; }

QString lz4Frame(int offset, int decoded)
{
    return QStringLiteral("fast block offset=%1 framed lz4 decoded=%2").arg(offset).arg(decoded);
}

struct FastCase {
    QString model;
    QStringList simArgs;
    uint32_t base;
    int imageSize;
    bool checkMark;
    int code;
    QStringList events;   // the chip's fast-download events, in order
    QList<int> percents;  // ChangePercent, in order
    QString area;         // flash dump that must hold the image where it was written
    int writtenFrom;      // image offset from which the flash holds the image (the rest is blank)
    QByteArray firstHeader = {};  // the first block header on the wire, when given
    bool compressible = false;    // compressibleImage instead of random bytes
};

}  // namespace

Q_DECLARE_METATYPE(FastCase)

class FastSim : public QObject {
    Q_OBJECT
private slots:
    void download_data();
    void download();
    void speed_data();
    void speed();
    void blankBlocks_data();
    void blankBlocks();
    void loaderNeverStarted();
    void bankRefusedByArmLoader();
    void overrunWhileFlashWrites();
};

void FastSim::download_data()
{
    QTest::addColumn<FastCase>("c");
    QTest::newRow("10000 bytes in framed blocks of 8 KiB, last to first")
        << FastCase{"lpc2148", {}, 0, 10000, false, 0,
                    {"fast info", frame(8192, 1810), frame(0, 8194), "fast end"}, {18, 100, 100}, "flash", 0};
    QTest::newRow("exact multiple of the frame: no empty block")
        << FastCase{"lpc2148", {}, 0, 16384, false, 0,
                    {"fast info", frame(8192, 8194), frame(0, 8194), "fast end"}, {50, 100, 100}, "flash", 0};
    QTest::newRow("external flash")
        << FastCase{"lpc2220", {}, 0, 10000, false, 0,
                    {"fast info", frame(8192, 1810), frame(0, 8194), "fast end"}, {18, 100, 100}, "external", 0};
    QTest::newRow("LPC4357 bank A, 16 KiB frames")
        << FastCase{"lpc4357", {}, 0x1A000000, 20000, false, 0,
                    {"fast bank A", "fast info", frame(16384, 3618), frame(0, 16386), "fast end"}, {18, 100, 100},
                    "bankA", 0};
    QTest::newRow("LPC4357 bank B")
        << FastCase{"lpc4357", {}, 0x1B000000, 5000, false, 0,
                    {"fast bank B", "fast info", frame(0, 5002), "fast end"}, {100, 100}, "bankB", 0};
    // The LPC11xx loader's 8 KiB of RAM hold no framing: it gets one block at a time.
    QTest::newRow("LPC1114: blocks of 4 KiB, two exchanges each")
        << FastCase{"lpc1114", {}, 0, 5000, false, 0,
                    {"fast info", block(4096, 4098), block(0, 4098), "fast end"}, {18, 100, 100},
                    "flash", 0, QByteArray("\x43\x00\x10\x00\x00\x02\x10", 7)};
    QTest::newRow("test mark present")
        << FastCase{"lpc2148", {}, 0, 100, true, 0, {"fast mark", "fast info", frame(0, 102), "fast end"},
                    {100, 100}, "flash", 0};
    QTest::newRow("test mark blank")
        << FastCase{"lpc2148", {"--test-mark", "00000000"}, 0, 100, true, 0x6000, {"fast mark"}, {}, "flash",
                    100};
    // A refused block's data are dropped by the loader, and the block goes again.
    QTest::newRow("out of range twice, then taken")
        << FastCase{"lpc2148", {"--fault", "fast-range=1:2"}, 0, 5000, false, 0,
                    {"fast info", frame(0, 5002) + " (forced out of range)", frame(0, 5002) + " (forced out of range)",
                     frame(0, 5002), "fast end"},
                    {100, 100}, "flash", 0};
    QStringList refusedTenTimes = {"fast info"};
    for (int i = 0; i < 10; ++i)
        refusedTenTimes << frame(0, 5002) + " (forced out of range)";
    QTest::newRow("out of range ten times")
        << FastCase{"lpc2148", {"--fault", "fast-range=1:10"}, 0, 5000, false, 0x6002, refusedTenTimes, {100},
                    "flash", 5000};
    QTest::newRow("data fail the CRC: sent again")
        << FastCase{"lpc2148", {"--fault", "fast-crc=1"}, 0, 5000, false, 0,
                    {"fast info", frame(0, 5002), frame(0, 5002), "fast end"}, {100, 100}, "flash", 0};
    // A byte lost on the way: the loader waits for it, the host's time-out and sync run bring
    // both to the next block boundary, and the block goes again.
    QTest::newRow("a data byte lost: resynchronised, sent again")
        << FastCase{"lpc2148", {"--fault", "fast-lose=1"}, 0, 10000, false, 0,
                    {"fast info", frame(8192, 1810), frame(8192, 1810), frame(0, 8194), "fast end"}, {18, 100, 100},
                    "flash", 0};
    QTest::newRow("LPC1768: a data byte lost")
        << FastCase{"lpc1768", {"--fault", "fast-lose=2"}, 0, 10000, false, 0,
                    {"fast info", frame(8192, 1810), frame(0, 8194), frame(0, 8194), "fast end"}, {18, 100, 100},
                    "flash", 0};
    // The answer lost: the block goes again after the time-out and is acknowledged without a
    // second write (one would show as lines programmed twice in the report's errors).
    QTest::newRow("an answer lost: sent again, written once")
        << FastCase{"lpc2148", {"--fault", "fast-answer-lost=1"}, 0, 10000, false, 0,
                    {"fast info", frame(8192, 1810), frame(8192, 1810), frame(0, 8194), "fast end"}, {18, 100, 100},
                    "flash", 0};
    // Compressible blocks go as LZ4 to the loaders that decode it; the random last 8 KiB raw.
    QTest::newRow("LZ4 blocks, the last one raw")
        << FastCase{"lpc2148", {}, 0, 20000, false, 0,
                    {"fast info", frame(16384, 3618), lz4Frame(8192, 8192), lz4Frame(0, 8192), "fast end"},
                    {18, 59, 100, 100}, "flash", 0, {}, true};
    QTest::newRow("LPC4357: LZ4 blocks of 16 KiB")
        << FastCase{"lpc4357", {}, 0x1A000000, 40000, false, 0,
                    {"fast bank A", "fast info", frame(32768, 7234), lz4Frame(16384, 16384), lz4Frame(0, 16384),
                     "fast end"},
                    {18, 59, 100, 100}, "bankA", 0, {}, true};
    QTest::newRow("LPC1114's loader decodes no LZ4: raw blocks")
        << FastCase{"lpc1114", {}, 0, 5000, false, 0,
                    {"fast info", block(4096, 4098), block(0, 4098), "fast end"}, {18, 100, 100}, "flash", 0, {}, true};
    // A literal of the LZ4 block flipped: it decodes to a block of the right length whose CRC
    // fails; the block goes again raw.
    QTest::newRow("LZ4 block fails the CRC: sent again raw")
        << FastCase{"lpc1768", {"--fault", "fast-crc=2"}, 0, 12000, false, 0,
                    {"fast info", frame(8192, 3810), lz4Frame(0, 8192), frame(0, 8194), "fast end"}, {31, 100, 100},
                    "flash", 0, {}, true};
    // The LPC1768's loader receives by DMA while it writes: two blocks go before the first
    // one's answer. A lost answer or a failed block sends the sync run and both again; the one
    // written already is answered without a second write (which the report would show as
    // lines programmed twice), and the block at 0 goes last, alone.
    QTest::newRow("LPC1768 two ahead: the first one's answer lost")
        << FastCase{"lpc1768", {"--fault", "fast-answer-lost=1"}, 0, 20000, false, 0,
                    {"fast info", frame(16384, 3618), frame(8192, 8194), frame(16384, 3618), frame(8192, 8194),
                     frame(0, 8194), "fast end"},
                    {18, 59, 100, 100}, "flash", 0};
    QTest::newRow("LPC1768 two ahead: the first one fails its CRC")
        << FastCase{"lpc1768", {"--fault", "fast-crc=1"}, 0, 20000, false, 0,
                    {"fast info", frame(16384, 3618), frame(8192, 8194), frame(16384, 3618), frame(8192, 8194),
                     frame(0, 8194), "fast end"},
                    {18, 59, 100, 100}, "flash", 0};
    QTest::newRow("LPC1768 two ahead: IAP error on the second block")
        << FastCase{"lpc1768", {"--fault", "fast-iap=2:9"}, 0, 20000, false, 0x6003,
                    {"fast info", frame(16384, 3618), frame(8192, 8194)}, {18, 59}, "flash", 16384};
    QTest::newRow("IAP error on the second block")
        << FastCase{"lpc2148", {"--fault", "fast-iap=2:9"}, 0, 10000, false, 0x6003,
                    {"fast info", frame(8192, 1810), frame(0, 8194)}, {18, 100}, "flash", 8192};
}

void FastSim::download()
{
    QFETCH(FastCase, c);
    SimRig rig;
    QVERIFY(rig.start(c.model, c.simArgs));
    const QByteArray image = c.compressible ? compressibleImage(c.imageSize, 7) : testImage(c.imageSize, 7);
    rig.job.image = image;
    rig.job.imageBase = c.base;
    rig.job.checkMark = c.checkMark;
    QCOMPARE(rig.job.eraseChip(), 0);
    QCOMPARE(rig.job.downloadLoader(), 0);
    QSignalSpy percent(&rig.job, &ISP_thread::ChangePercent);
    const int code = rig.job.fastDownload();
    const QJsonObject report = rig.finish();
    QCOMPARE(code, c.code);

    QList<int> percents;
    for (const QList<QVariant> &args : percent)
        percents << args.at(0).toInt();
    QCOMPARE(percents, c.percents);
    QCOMPARE(fastEvents(report), c.events);
    if (code == 0)
        QCOMPARE(report.value("errors").toArray(), QJsonArray());
    if (!c.firstHeader.isEmpty())
        QCOMPARE(firstBlockHeader(rig.wire), c.firstHeader);
    const QByteArray flash = SimChip::flashDump(report, c.area);
    QVERIFY(flash.size() >= image.size());
    QCOMPARE(flash.left(c.writtenFrom), QByteArray(c.writtenFrom, char(0xFF)));
    QCOMPARE(flash.mid(c.writtenFrom, image.size() - c.writtenFrom), image.mid(c.writtenFrom));
    // Behind the image the blocks carry erased flash, and nothing else was touched.
    QCOMPARE(flash.mid(image.size()).count(char(0xFF)), flash.size() - image.size());
}

// The loader is asked for another line speed right after it starts: accepted, refused by its
// clock, or accepted and then not carried by the line. In every case the job goes on and the
// flash ends up equal to the image.
void FastSim::speed_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("inUse");
    QTest::addColumn<QStringList>("events");  // the chip's speed and unknown-byte events
    QTest::newRow("accepted by the LPC2148's loader")
        << "lpc2148" << QStringList{} << 921600 << 921600
        << QStringList{"fast speed 921600", "fast speed confirm"};
    QTest::newRow("921600 from the LPC4357's USART clock of 96 MHz")
        << "lpc4357" << QStringList{} << 921600 << 921600
        << QStringList{"fast speed 921600", "fast speed confirm"};
    QTest::newRow("921600 from the LPC1768's 96 MHz")
        << "lpc1768" << QStringList{} << 921600 << 921600
        << QStringList{"fast speed 921600", "fast speed confirm"};
    QTest::newRow("921600 from the LPC1114's UART clock of 48 MHz")
        << "lpc1114" << QStringList{} << 921600 << 921600
        << QStringList{"fast speed 921600", "fast speed confirm"};
    for (const char *model : {"lpc1768", "lpc1114", "lpc4357"})
        QTest::newRow(qPrintable(QString("3000000 from the %1's loader").arg(model)))
            << model << QStringList{} << 3000000 << 3000000
            << QStringList{"fast speed 3000000", "fast speed confirm"};
    // Speeds a loader refuses cost one byte each; a speed the line garbles costs the way back
    // to 115200 (the check byte the loader does not know) before the next one.
    auto garbled = [](std::initializer_list<int> speeds) {
        QStringList events;
        for (int speed : speeds)
            events << QString("fast speed %1").arg(speed) << "fast speed confirm garbled" << "fast unknown 0x3F";
        return events;
    };
    QTest::newRow("the LPC2148's 60 MHz makes neither 4M, 3M nor 2M: 1875000")
        << "lpc2148" << QStringList{} << 4000000 << 1875000
        << QStringList{"fast speed 4000000", "fast speed 3000000", "fast speed 2000000", "fast speed 1875000",
                       "fast speed confirm"};
    QTest::newRow("a line that carries 1.2 Mbaud: the LPC1768 ends at 1000000")
        << "lpc1768" << QStringList{"--fault", "line-max=1200000"} << 3000000 << 1000000
        << garbled({3000000, 2000000, 1875000, 1500000, 1250000}) + QStringList{"fast speed 1000000", "fast speed confirm"};
    QTest::newRow("a line that carries 1.5 Mbaud: the LPC1114 ends at 1500000")
        << "lpc1114" << QStringList{"--fault", "line-max=1500000"} << 3000000 << 1500000
        << garbled({3000000}) + QStringList{"fast speed 2000000", "fast speed 1875000", "fast speed 1500000",
                                            "fast speed confirm"};
    QTest::newRow("the line fails at every speed: back to 115200")
        << "lpc2148" << QStringList{"--fault", "line-max=200000"} << 921600 << 115200
        << garbled({921600, 460800, 230400});
    QTest::newRow("115200 asks for nothing") << "lpc2148" << QStringList{} << 115200 << 115200 << QStringList{};
}

void FastSim::speed()
{
    QFETCH(QString, model);
    QFETCH(QStringList, simArgs);
    QFETCH(int, asked);
    QFETCH(int, inUse);
    QFETCH(QStringList, events);
    SimRig rig;
    QVERIFY(rig.start(model, simArgs));
    const QByteArray image = testImage(10000, 21);
    rig.job.image = image;
    rig.job.imageBase = model == "lpc4357" ? 0x1A000000 : 0;
    rig.job.fastBaud = asked;
    QCOMPARE(rig.job.eraseChip(), 0);
    QCOMPARE(rig.job.downloadLoader(), 0);
    QCOMPARE(rig.job.fastDownload(), 0);
    QCOMPARE(rig.job.fastBaudInUse, inUse);
    const QJsonObject report = rig.finish();
    QStringList speedEvents;
    for (const QString &event : fastEvents(report))
        if (event.startsWith("fast speed") || event.startsWith("fast unknown"))
            speedEvents << event;
    QCOMPARE(speedEvents, events);
    QCOMPARE(SimChip::flashDump(report, model == "lpc4357" ? "bankA" : "flash").left(image.size()), image);
}

using Offsets = QList<int>;
Q_DECLARE_METATYPE(Offsets)

void FastSim::blankBlocks_data()
{
    QTest::addColumn<Offsets>("blank");          // 4 KiB pieces of the image that are all 0xFF
    QTest::addColumn<Offsets>("blankStart");     // 4 KiB pieces whose first 2 KiB are 0xFF
    QTest::addColumn<qint64>("erasedEnd");        // -1: as the erase stage recorded it
    QTest::addColumn<QStringList>("events");
    QTest::newRow("blank blocks inside the erased flash are skipped")
        << Offsets{8192, 12288} << Offsets{} << qint64(-1)
        << QStringList{"fast info", frame(16384, 1618), frame(0, 8194), "fast end"};
    QTest::newRow("a blank vector block is still sent")
        << Offsets{0, 4096} << Offsets{} << qint64(-1)
        << QStringList{"fast info", frame(16384, 1618), frame(8192, 8194), lz4Frame(0, 8192), "fast end"};
    // An erase that covered only the first 8 KiB (as for an image above a boot loader): the
    // blank block above it lands on flash this job did not erase.
    QTest::newRow("blank block outside the erased flash is sent")
        << Offsets{8192, 12288} << Offsets{} << qint64(8192)
        << QStringList{"fast info", frame(16384, 1618), lz4Frame(8192, 8192), frame(0, 8194), "fast end"};
    QTest::newRow("a block that starts blank and holds data after it is sent")
        << Offsets{12288} << Offsets{8192} << qint64(-1)
        << QStringList{"fast info", frame(16384, 1618), lz4Frame(8192, 8192), frame(0, 8194), "fast end"};
}

// The chip starts with old firmware, so a block that was skipped without an erase would show
// as old bytes in the dump.
void FastSim::blankBlocks()
{
    QFETCH(Offsets, blank);
    QFETCH(Offsets, blankStart);
    QFETCH(qint64, erasedEnd);
    QFETCH(QStringList, events);
    SimRig rig;
    QVERIFY(rig.start("lpc2148"));
    QByteArray image = testImage(18000, 11);
    for (int offset : blank)
        image.replace(offset, 4096, QByteArray(4096, char(0xFF)));
    for (int offset : blankStart)
        image.replace(offset, 2048, QByteArray(2048, char(0xFF)));
    rig.job.image = image;
    QCOMPARE(rig.job.eraseChip(), 0);
    if (erasedEnd >= 0)
        rig.job.erasedFlash = {{0, uint64_t(erasedEnd)}};
    QCOMPARE(rig.job.downloadLoader(), 0);
    QSignalSpy percent(&rig.job, &ISP_thread::ChangePercent);
    QCOMPARE(rig.job.fastDownload(), 0);
    const QJsonObject report = rig.finish();
    QCOMPARE(fastEvents(report), QStringList{"fast mark"} + events);  // detection asked for the mark
    QCOMPARE(percent.size(), 4);  // skipped blocks count as done: 3 blocks and the end
    QCOMPARE(percent.last().at(0).toInt(), 100);
    const QByteArray flash = SimChip::flashDump(report, "flash");
    QCOMPARE(flash.left(image.size()), image);
}

// A loader that did not start leaves the ROM bootloader silent to FAST_MARK: the cleared reply
// counts as a blank mark and nothing is written.
void FastSim::loaderNeverStarted()
{
    SimRig rig;
    QVERIFY(rig.start("lpc2148"));
    rig.job.image = testImage(3000, 8);
    rig.job.checkMark = true;
    QCOMPARE(rig.job.eraseChip(), 0);
    // The ROM bootloader still listens and echoes each byte as it comes: the mark's echo passes
    // for a mark, then no block header is ever acknowledged.
    QCOMPARE(rig.job.fastDownload(), 0x6002);
    QVERIFY(rig.wire.sent.contains(QByteArray("M")));
    rig.finish();
}

// The ARM loader knows no banks: a bank command gets FAST_REFUSED.
void FastSim::bankRefusedByArmLoader()
{
    SimRig rig;
    QVERIFY(rig.start("lpc2148"));
    rig.job.image = testImage(3000, 9);
    rig.job.selectBank = true;
    rig.job.deviceType = 0x12345678;
    rig.job.deviceTable[0x12345678].bankHead = 0;
    QCOMPARE(rig.job.eraseChip(), 0);
    QCOMPARE(rig.job.downloadLoader(), 0);
    QCOMPARE(rig.job.fastDownload(), 0x6001);
    QCOMPARE(fastEvents(rig.finish()), (QStringList{"fast mark", "fast bank A"}));
}

// A block that arrives while the loader writes the one before: the ARM loader polls its UART
// and cannot read while IAP programs the flash, so its 16-byte receive FIFO overruns and the bytes
// behind them are lost (paced chip: the copy takes the data sheet's time). The block is short
// of bytes, the loader waits for them, and the host's recovery (the block again, a sync run)
// brings it in; the flash holds both blocks.
void FastSim::overrunWhileFlashWrites()
{
    SimRig rig;
    QVERIFY(rig.start("lpc2148", {"--pace"}));
    const int frameBytes = 8192;
    rig.job.image = testImage(3 * frameBytes, 12);
    QCOMPARE(rig.job.eraseChip(), 0);
    QCOMPARE(rig.job.downloadLoader(), 0);
    rig.job.setLinkSpeed(115200);
    rig.job.sleepMs(10);
    rig.job.drainInput();
    const FrameInfo info = askFrameInfo(rig.job.channel);
    QCOMPARE(info.bytes, frameBytes);

    auto frame = [&](uint32_t at) {
        QByteArray bytes;
        auto append16 = [&bytes](uint16_t v) { bytes.append(char(v & 0xFF)).append(char(v >> 8)); };
        bytes.append('F');
        for (int i = 0; i < 4; ++i)
            bytes.append(char((at >> (8 * i)) & 0xFF));
        append16(uint16_t(frameBytes + 2));
        append16(ISP_thread::crc16(reinterpret_cast<const uint8_t *>(bytes.constData()), uint16_t(bytes.size())));
        const QByteArray data = rig.job.image.mid(int(at), frameBytes);
        bytes.append(data);
        append16(ISP_thread::crc16(reinterpret_cast<const uint8_t *>(data.constData()), uint16_t(data.size())));
        return bytes;
    };
    // Both blocks in one write, the second right behind the first.
    const QByteArray both = frame(0x2000) + frame(0x4000);
    rig.job.sendBlock(both.constData(), both.size());
    char reply[8] = {};
    int received = 0;
    rig.job.receiveBytes(reply, sizeof reply - 1, &received, 1, 3000);
    QCOMPARE(received, 1);
    QCOMPARE(reply[0], 'A');  // the first block, written
    QCOMPARE(sendFrame(rig.job.channel, 0x4000, rig.job.image.constData() + 0x4000, frameBytes, info, 115200), 0);

    const QJsonObject report = rig.finish();
    QVERIFY(report.value("events").toArray().contains(
        QStringLiteral("UART receive FIFO overrun while the flash was busy: bytes lost")));
    // Sending an unnamed block ahead of the answer is outside the protocol, and the chip's tap
    // may say so for bytes of the second block; nothing else went wrong.
    const QJsonArray errors = report.value("errors").toArray();
    for (const QJsonValue &error : errors)
        QCOMPARE(error.toString(), QStringLiteral("host sent a byte before the loader answered"));
    const QByteArray flash = SimChip::flashDump(report, "flash");
    QCOMPARE(flash.mid(0x2000, 2 * frameBytes), rig.job.image.mid(0x2000, 2 * frameBytes));
}

QTEST_GUILESS_MAIN(FastSim)
#include "test_fast_sim.moc"
