// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the device database and taking numbers out of the new boot's replies.
#include <QTemporaryDir>
#include <QTest>
#include <cjson/cJSON.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "job/isp_thread.h"

namespace {

// One line per entry, so a table row can state the whole table it expects.
QString describeTable(const DeviceTable &table)
{
    QStringList lines;
    for (const auto &[type, e] : table) {
        QStringList flags;
        for (const auto &[key, value] : e.flags)
            flags << QStringLiteral("%1=%2").arg(QString::fromStdString(key)).arg(int(value));
        lines << QStringLiteral("%1 [%2] name=%3 bank=%4/%5 erase=%6 %7")
                     .arg(type, 8, 16, QChar('0'))
                     .arg(QString::fromUtf8(e.typeText), QString::fromUtf8(e.name))
                     .arg(e.bankHead, 0, 16)
                     .arg(QString::fromUtf8(e.bankHeadText))
                     .arg(e.eraseType)
                     .arg(flags.join(','));
        if (e.type != type)
            lines << QStringLiteral("key and type differ");
    }
    return lines.join('\n');
}

// Root passes every permission check; this thread gives up the right to write what it may
// not, so that a read-only file is read-only for it too.
void runWithoutWriteOverride(const std::function<void()> &f)
{
    std::thread worker([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) == 0) {
            data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            syscall(SYS_capset, &header, data);
        }
        f();
    });
    worker.join();
}

}  // namespace

class DeviceDatabaseTest : public QObject {
    Q_OBJECT

private slots:
    void import_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("table");
        QTest::newRow("every key")
            << QByteArray(R"({"devices":[{"device_type":"0x4000A000","device_name":"Bench ✓","erase_type":1,
                "bank_head":"1A","new_boot":true,"select_bank":false,"fast_cmd":1,"boot_version":0,
                "check_mark":true,"other":5}]})")
            << 1
            << "4000a000 [0x4000A000] name=Bench ✓ bank=1a/1A erase=1 "
               "boot_version=0,check_mark=1,fast_cmd=1,new_boot=1,select_bank=0";
        QTest::newRow("defaults when absent") << QByteArray(R"({"devices":[{"device_type":"12"}]})") << 1
                                              << "00000012 [12] name= bank=0/ erase=0 ";
        QTest::newRow("flag values of other kinds")
            << QByteArray(R"({"devices":[{"device_type":"5","new_boot":"yes","fast_cmd":0.5,"check_mark":-2,
                "select_bank":null,"boot_version":[1]}]})")
            << 1
            << "00000005 [5] name= bank=0/ erase=0 "
               "boot_version=0,check_mark=1,fast_cmd=0,new_boot=0,select_bank=0";
        QTest::newRow("texts that are not strings count as absent")
            << QByteArray(R"({"devices":[{"device_type":18},{"device_type":"7","device_name":3,"bank_head":26,
                "erase_type":"2"}]})")
            << 1 << "00000007 [7] name= bank=0/ erase=0 ";
        QTest::newRow("bank head not hexadecimal")
            << QByteArray(R"({"devices":[{"device_type":"8","bank_head":"zz"}]})") << 1
            << "00000008 [8] name= bank=0/zz erase=0 ";
        QTest::newRow("device types that are skipped")
            << QByteArray(R"({"devices":[{"device_name":"none"},{"device_type":""},{"device_type":"0"},
                {"device_type":"0x0"},{"device_type":"xyz"},{"device_type":"A","device_name":"kept"}]})")
            << 1 << "0000000a [A] name=kept bank=0/ erase=0 ";
        QTest::newRow("keys in capitals")
            << QByteArray(R"({"DEVICES":[{"Device_Type":"B","DEVICE_NAME":"caps","NEW_BOOT":false}]})") << 1
            << "0000000b [B] name=caps bank=0/ erase=0 new_boot=0";
        QTest::newRow("first of a key counts")
            << QByteArray(R"({"devices":[{"device_type":"C","device_name":"one","Device_Name":"two"}]})") << 1
            << "0000000c [C] name=one bank=0/ erase=0 ";
        QTest::newRow("first of a device type counts")
            << QByteArray(R"({"devices":[{"device_type":"D","device_name":"first"},
                {"device_type":"0xd","device_name":"second"}]})")
            << 1 << "0000000d [D] name=first bank=0/ erase=0 ";
        QTest::newRow("no devices member") << QByteArray(R"({"device":[{"device_type":"E"}]})") << 0 << "";
        QTest::newRow("devices not a list") << QByteArray(R"({"devices":{"device_type":"E"}})") << 1 << "";
    }
    void import()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, result);
        QFETCH(QString, table);
        cJSON *document = cJSON_Parse(json.constData());
        QVERIFY(document);
        ISP_thread isp;
        QCOMPARE(isp.importDevices(document), result);
        cJSON_Delete(document);
        QCOMPARE(describeTable(isp.deviceTable), table);
    }

    // Entries are only added: an edited device keeps its first values, a new one comes in.
    void laterLoadsOnlyAdd()
    {
        ISP_thread isp;
        for (const char *json : {R"({"devices":[{"device_type":"1","device_name":"old"}]})",
                                 R"({"devices":[{"device_type":"1","device_name":"new"},
                                                {"device_type":"2","device_name":"added"}]})"}) {
            cJSON *document = cJSON_Parse(json);
            isp.importDevices(document);
            cJSON_Delete(document);
        }
        QCOMPARE(describeTable(isp.deviceTable),
                 QString("00000001 [1] name=old bank=0/ erase=0 \n00000002 [2] name=added bank=0/ erase=0 "));
    }

    void loadFromFile_data()
    {
        QTest::addColumn<QByteArray>("content");  // null: no file
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("table");
        const QString one = "00000021 [21] name=x bank=0/ erase=0 ";
        QTest::newRow("plain") << QByteArray(R"({"devices":[{"device_type":"21","device_name":"x"}]})") << false << one;
        QTest::newRow("read-only file") << QByteArray(R"({"devices":[{"device_type":"21","device_name":"x"}]})") << true << one;
        QTest::newRow("control bytes before, text after")
            << QByteArray("\x01\t\r\n " R"({"devices":[{"device_type":"21","device_name":"x"}]})" "\n# notes") << false << one;
        QTest::newRow("no file") << QByteArray() << false << "";
        QTest::newRow("empty file") << QByteArray("") << false << "";
        QTest::newRow("broken JSON") << QByteArray(R"({"devices":[{"device_type":"21",)") << false << "";
    }
    void loadFromFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readOnly);
        QFETCH(QString, table);
        QTemporaryDir dir;
        ISP_thread isp;
        isp.deviceDatabasePath = dir.filePath("corvane.json");
        if (!content.isNull()) {
            QFile file(isp.deviceDatabasePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            if (readOnly)
                QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        runWithoutWriteOverride([&] { isp.loadDeviceDatabase(); });
        QCOMPARE(describeTable(isp.deviceTable), table);
    }

    // The device type sits in characters 23 to 30; what the operator sees is the first 21.
    void whoAreYouReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<uint>("deviceType");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("the new boot's answer")
            << QByteArray("Brenquil-Demo        , 4000A000 boot V1.0\r\nready\r\n0\r\n") << 0x4000A000u
            << QByteArray("Brenquil-Demo        ");
        QTest::newRow("33 characters") << QByteArray("ABCDEFGHIJKLMNOPQRSTU, 0000BEEF\r\n") << 0xBEEFu
                                       << QByteArray("ABCDEFGHIJKLMNOPQRSTU");
        QTest::newRow("32 characters leave it") << QByteArray("ABCDEFGHIJKLMNOPQRSTU, 0000BEEF\r") << 0x11111111u
                                                << QByteArray("ABCDEFGHIJKLMNOPQRSTU, 0000BEEF\r");
        QTest::newRow("no hexadecimal there") << QByteArray("ABCDEFGHIJKLMNOPQRSTU, ????????\r\n") << 0u
                                              << QByteArray("ABCDEFGHIJKLMNOPQRSTU");
    }
    void whoAreYouReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(uint, deviceType);
        QFETCH(QByteArray, shown);
        ISP_thread isp;
        isp.deviceType = 0x11111111;
        QByteArray buffer = reply;
        isp.parseWhoAreYouReply(buffer.data());
        QCOMPARE(isp.deviceType, deviceType);
        QCOMPARE(QByteArray(buffer.constData()), shown);
    }

    void uidReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<uint>("uid2");
        QTest::addColumn<uint>("uid1");
        QTest::addColumn<uint>("uid0");
        QTest::addColumn<bool>("carried");
        QTest::newRow("three words, most significant first")
            << QByteArray("0123456789ABCDEFF8000001\r\n0\r\n") << 0x01234567u << 0x89ABCDEFu << 0xF8000001u << true;
        QTest::newRow("24 characters leave them") << QByteArray("0123456789ABCDEFF8000001") << 1u << 2u << 3u << false;
        QTest::newRow("short reply leaves them") << QByteArray("1\r\n") << 1u << 2u << 3u << false;
        QTest::newRow("echo before the digits")
            << QByteArray("UID\r\n0123456789ABCDEFF8000001\r\n") << 1u << 2u << 3u << false;
        QTest::newRow("a digit missing")
            << QByteArray("0123456789ABCDEFF800001\r\n0\r\n") << 1u << 2u << 3u << false;
    }
    void uidReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(uint, uid2);
        QFETCH(uint, uid1);
        QFETCH(uint, uid0);
        QFETCH(bool, carried);
        ISP_thread isp;
        isp.uid2 = 1;
        isp.uid1 = 2;
        isp.uid0 = 3;
        QByteArray buffer = reply;
        QCOMPARE(isp.parseUidReply(buffer.data()), carried);
        QCOMPARE(isp.uid2, uid2);
        QCOMPARE(isp.uid1, uid1);
        QCOMPARE(isp.uid0, uid0);
    }
};

QTEST_GUILESS_MAIN(DeviceDatabaseTest)
#include "test_device_database.moc"
