// SPDX-License-Identifier: GPL-2.0-or-later
// Chip detection against the simulated chip, on the calling thread as the job's worker runs
// it: over a pty (test_detect_serial) or through the network programmer front inside a network
// namespace (test_detect_net, built with DETECT_OVER_UDP).
#include "detect_fixture.h"
#include "job/error_codes.h"
#include "parts/lpc_parts.h"
#include "tests/support/namespace_skip.h"
#include "tests/support/sim_chip.h"

using namespace detect_fixture;

class DetectChipTest : public QObject {
    Q_OBJECT

    SimChip sim;

    // Runs one detection; leaves the simulator's command list in *commands.
    int detect(DetectRun &run, const QString &model, const QStringList &args, int syncAttempts,
               QStringList *commands)
    {
#ifdef DETECT_OVER_UDP
        if (!sim.startNet(model, args)) {
            QTest::qFail(qPrintable(sim.error()), __FILE__, __LINE__);
            return -1;
        }
        run.isp.useNet = true;
        run.isp.netAddress = sim.address();
        run.isp.netPort = sim.netPort();
#else
        if (!sim.startSerial(model, args)) {
            QTest::qFail(qPrintable(sim.error()), __FILE__, __LINE__);
            return -1;
        }
        run.isp.useNet = false;
        run.isp.portName = sim.portPath();
        run.isp.baudRate = 38400;
#endif
        run.isp.syncAttempts = syncAttempts;
        if (run.isp.openLink() != 0) {
            QTest::qFail("the link did not open", __FILE__, __LINE__);
            return -1;
        }
        const int result = run.isp.detectChip();
        run.isp.closeLink();
        const QJsonObject report = sim.stop();
        if (report.isEmpty())
            QTest::qFail(qPrintable(sim.error()), __FILE__, __LINE__);
        *commands = SimChip::commands(report);
        return result;
    }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(recordWarnings);
#ifdef DETECT_OVER_UDP
        if (!sim.startNetwork())
            SKIP_WITHOUT_NAMESPACE("network namespaces are not available here: " + sim.error());
#endif
    }
    void cleanup() { QVERIFY2(qtWarnings().isEmpty(), qPrintable(qtWarnings().join('\n'))); }

    void romBootloader_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<uint>("partId");  // 0: no catalogue row
        QTest::addColumn<QString>("device");
        QTest::addColumn<uint>("bootVersion");
        QTest::newRow("LPC2148") << "lpc2148" << QStringList() << 0x0402FF25u << "LPC2148" << 2u * 256 + 12;
        QTest::newRow("LPC4357") << "lpc4357" << QStringList() << 0xA001C830u << "LPC4357" << 11u * 256 + 2;
        QTest::newRow("part ID not in the catalogue")
            << "unknown" << QStringList() << 0u << "Unknown part, ID 0x1F0FF725" << 2u * 256 + 12;
        QTest::newRow("J answered with a return code other than 0")
            << "lpc2148" << QStringList{"--fault", "refuse=J:1"} << 0u << "Unknown part, ID 0x00000000"
            << 2u * 256 + 12;
        QTest::newRow("boot version 3.1") << "lpc2148" << QStringList{"--boot-version", "3.1"} << 0x0402FF25u
                                          << "LPC2148" << 769u;
        QTest::newRow("probe echoed") << "lpc2148" << QStringList{"--echo-probe"} << 0x0402FF25u << "LPC2148"
                                      << 2u * 256 + 12;
        QTest::newRow("zero bytes at start-up") << "lpc2148" << QStringList{"--startup-zeros", "5"} << 0x0402FF25u
                                                << "LPC2148" << 2u * 256 + 12;
        QTest::newRow("garbled first answer, probed again")
            << "lpc2148" << QStringList{"--fault", "corrupt=1"} << 0x0402FF25u << "LPC2148" << 2u * 256 + 12;
    }
    void romBootloader()
    {
        QFETCH(QString, model);
        QFETCH(QStringList, args);
        QFETCH(uint, partId);
        QFETCH(QString, device);
        QFETCH(uint, bootVersion);
        DetectRun run;
        // What an earlier job left must not survive this detection.
        run.isp.newBoot = true;
        run.isp.fastCmd = true;
        run.isp.selectBank = true;
        run.isp.partIndex = 5;
        run.isp.universalImage = false;
        QStringList commands;
        QCOMPARE(detect(run, model, args, 50, &commands), 0);
        QStringList expected{"Synchronized", "12000", "K", "J"};
        if (partId)  // a known part is asked whether its flash is read-protected
            expected << (model == "lpc4357" ? "M 436207616 436207616 4" : "M 0 0 4");
        QCOMPARE(commands, expected);
        QVERIFY2(run.device().startsWith(device), qPrintable(run.device()));
        QCOMPARE(run.devices.size(), 1);
        if (partId)
            QCOMPARE(lpcPartTable[run.isp.partIndex].partId, partId);
        else
            QCOMPARE(run.isp.partIndex, 0);
        QCOMPARE(run.bootVersion(), qint64(bootVersion));
        QVERIFY(!run.isp.newBoot);
        QVERIFY(!run.isp.fastCmd);
        QVERIFY(!run.isp.selectBank);
        QVERIFY(run.isp.checkMark);
        QVERIFY(run.isp.readBootVersion);
    }

    void newBoot_data()
    {
        QTest::addColumn<QByteArray>("database");  // null: no file
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("flags");  // newBoot fastCmd selectBank checkMark readBootVersion
        QTest::addColumn<qint64>("bootVersion");  // -1: not read
        QTest::addColumn<QStringList>("commands");
        const QString shown = "Brenquil-Demo        ";
        const QStringList all{"WhoAreYou", "UID", "K"};
        const QStringList noK{"WhoAreYou", "UID"};
        QTest::newRow("known type, every flag")
            << standardDatabase() << QStringList{"--device-type", "4000A000", "--boot-version", "3.1"} << 0
            << shown + "bench board" << "11101" << qint64(769) << all;
        QTest::newRow("K without its return code")
            << standardDatabase()
            << QStringList{"--device-type", "4000A000", "--boot-version", "3.1", "--k-without-code"} << 0
            << shown + "bench board" << "11101" << qint64(769) << all;
        QTest::newRow("entry without flags keeps the defaults")
            << standardDatabase() << QStringList{"--device-type", "4000B000"} << 0 << shown + "no version"
            << "10010" << qint64(-1) << noK;
        QTest::newRow("new_boot false") << standardDatabase() << QStringList{"--device-type", "4000C000"} << 0
                                        << shown + "old style" << "00010" << qint64(-1) << noK;
        QTest::newRow("type not in the database")
            << standardDatabase() << QStringList{"--device-type", "4000DEAD"} << int(ERR_DETECT_UNSUPPORTED)
            << shown + "-UNKNOWN" << "10010" << qint64(-1) << QStringList{"WhoAreYou"};
        // No made-up UID: the chip is not identified.
        QTest::newRow("UID reply cut off")
            << standardDatabase() << QStringList{"--device-type", "4000A000", "--fault", "refuse=2:1"}
            << int(ERR_DETECT_PART_ID) << shown + "bench board" << "11101" << qint64(-1) << noK;
        QTest::newRow("keys in capitals")
            << QByteArray(R"({"DEVICES":[{"DEVICE_TYPE":"0x4000A000","DEVICE_NAME":"caps","FAST_CMD":true}]})")
            << QStringList{"--device-type", "4000A000"} << 0 << shown + "caps" << "11010" << qint64(-1) << noK;
        QTest::newRow("duplicate device types")
            << QByteArray(R"({"devices":[{"device_type":"4000A000","device_name":"first"},
                                         {"device_type":"4000a000","device_name":"second","fast_cmd":true}]})")
            << QStringList{"--device-type", "4000A000"} << 0 << shown + "first" << "10010" << qint64(-1) << noK;
        QTest::newRow("no database file") << QByteArray() << QStringList{"--device-type", "4000A000"}
                                          << int(ERR_DETECT_UNSUPPORTED) << shown + "-UNKNOWN" << "10010"
                                          << qint64(-1) << QStringList{"WhoAreYou"};
        QTest::newRow("broken database") << QByteArray(R"({"devices":[{"device_type":"4000A000",)")
                                         << QStringList{"--device-type", "4000A000"}
                                         << int(ERR_DETECT_UNSUPPORTED) << shown + "-UNKNOWN" << "10010"
                                         << qint64(-1) << QStringList{"WhoAreYou"};
    }
    void newBoot()
    {
        QFETCH(QByteArray, database);
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, device);
        QFETCH(QString, flags);
        QFETCH(qint64, bootVersion);
        QFETCH(QStringList, commands);
        DetectRun run;
        run.loadDatabase(database);
        run.isp.partIndex = 5;
        run.isp.universalImage = false;
        QStringList sent;
        QCOMPARE(detect(run, "newboot", args + QStringList{"--uid", "0123456789ABCDEFF8000001"}, 50, &sent),
                 result);
        QCOMPARE(sent, commands);
        QCOMPARE(run.device(), device);
        const ISP_thread &isp = run.isp;
        QCOMPARE(QString("%1%2%3%4%5")
                     .arg(int(isp.newBoot))
                     .arg(int(isp.fastCmd))
                     .arg(int(isp.selectBank))
                     .arg(int(isp.checkMark))
                     .arg(int(isp.readBootVersion)),
                 flags);
        QCOMPARE(run.bootVersion(), bootVersion);
        QCOMPARE(isp.partIndex, 0);
        QCOMPARE(isp.deviceType, uint32_t(args.at(1).toUInt(nullptr, 16)));
        QVERIFY(isp.whoAreYouReply.startsWith("Brenquil-Demo        , " + args.at(1), Qt::CaseInsensitive));
        if (result == 0 && commands.contains("UID"))
            QCOMPARE(QString("%1%2%3").arg(isp.uid2, 8, 16, QChar('0')).arg(isp.uid1, 8, 16, QChar('0'))
                         .arg(isp.uid0, 8, 16, QChar('0')),
                     QString("0123456789abcdeff8000001"));
    }

    // Each refusal along the ROM bootloader's handshake gives its own code.
    void errors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("no answer to the probe") << "no-sync" << int(ERR_DETECT_NO_DEVICE) << QStringList();
        QTest::newRow("synchronisation not confirmed")
            << "sync-unconfirmed" << int(ERR_DETECT_SYNC) << QStringList{"Synchronized"};
        QTest::newRow("crystal refused") << "crystal-refused" << int(ERR_DETECT_OSC)
                                         << QStringList{"Synchronized", "12000"};
        QTest::newRow("K without its echo") << "k-no-echo" << int(ERR_DETECT_BOOT_VERSION)
                                            << QStringList{"Synchronized", "12000", "K"};
        QTest::newRow("J without its echo") << "j-no-echo" << int(ERR_DETECT_PART_ID)
                                            << QStringList{"Synchronized", "12000", "K", "J"};
    }
    void errors()
    {
        QFETCH(QString, fault);
        QFETCH(int, result);
        QFETCH(QStringList, commands);
        DetectRun run;
        QStringList sent;
        const int probes = fault == "no-sync" ? 5 : 50;
        QCOMPARE(detect(run, "lpc2148", {"--fault", fault}, probes, &sent), result);
        QCOMPARE(sent, commands);
        QVERIFY(run.devices.isEmpty());
    }
};

QTEST_NAMESPACE_MAIN(DetectChipTest)
#include "test_detect_chip.moc"
