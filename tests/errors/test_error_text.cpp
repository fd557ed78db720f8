// SPDX-License-Identifier: GPL-2.0-or-later
// Every error code's operator text: present, UTF-8, and named after its group.
#include <QTest>

#include "job/error_codes.h"

// Checks errorMessageUtf8 from three sides: whole code ranges must give readable text with the
// right group prefix, selected codes must give an exact string, and codes with no text must give a
// null pointer. Each check is a pair of slots: QtTest runs the _data slot first to fill a table,
// then calls the slot of the same name once per row, where QFETCH reads the columns by name. The
// tests share no state, so they can run alone or in any order.
class TestErrorText : public QObject {
    Q_OBJECT
private slots:
    // ERR_CHECK_QUESTION must lie in neither of the two check ranges, since codesWithoutText
    // expects null for it. A code added after a range's last entry stays untested here until that
    // end is moved.
    void codesWithText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("prefix");
        const struct { int first, last; const char *prefix; } groups[] = {
            {ERR_HEX_OPEN, ERR_HEX_NO_DATA, "HEX文件-"},
            {ERR_IMAGE_NOT_ELF, ERR_IMAGE_ELF_NO_LOAD, "ELF文件-"},
            {ERR_IMAGE_BIN_NO_ADDRESS, ERR_IMAGE_NOT_BINARY, "BIN文件-"},
            {ERR_DETECT_NO_DEVICE, ERR_DETECT_PROTECTED, "检测-"},
            {ERR_LINK_OPEN_SERIAL, ERR_LINK_OVERFLOW, "通讯-"},
            {ERR_LOADER_UNSUPPORTED, ERR_LOADER_CRC_LAST, "下载IAP-"},
            {ERR_CHECK_NEEDS_NEW_BOOT, ERR_CHECK_INTERNAL, "检查-"},
            {ERR_CHECK_OUTSIDE_FLASH, ERR_CHECK_NEW_BOOT_READ, "检查-"},
            {ERR_FAST_UNTESTED, ERR_FAST_DATA, "快速下载-"},
            {ERR_ISP_UNLOCK, ERR_ISP_ERASE, "NXPISP-"},
            {ERR_NEWBOOT_ERASE, ERR_NEWBOOT_ERASE, "NEWISP-"},
            {ERR_ISP_BLANK_CHECK, ERR_ISP_BLANK_CHECK, "NXPISP-"},
            {ERR_READ_FAILED, ERR_READ_FAILED, "读出-"},
            {ERR_VERIFY_MISMATCH, ERR_VERIFY_NO_ANSWER, "校验-"},
            {ERR_SERIAL_IN_CHECKSUM, ERR_SERIAL_OVERLAP, "序列号-"},
        };
        for (const auto &group : groups) {
            // Both ends are included, so a group whose first and last are equal still gives one
            // row. A gap in the numbering inside a range fails as a missing text.
            for (int code = group.first; code <= group.last; ++code)
                QTest::newRow(qPrintable(QString::number(code, 16))) << code << QString::fromUtf8(group.prefix);
        }
    }

    void codesWithText()
    {
        QFETCH(int, code);
        QFETCH(QString, prefix);
        const char *utf8 = errorMessageUtf8(code);
        QVERIFY(utf8 != nullptr);
        const QString text = QString::fromUtf8(utf8);
        // fromUtf8 reports no error but puts U+FFFD in place of malformed bytes, so finding that
        // character reveals a badly encoded text.
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        // A bare prefix would pass startsWith; for "检测-", three characters, the text needs at
        // least a fourth.
        QVERIFY(text.size() > prefix.size());
    }

    void exactTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("open") << int(ERR_HEX_OPEN) << QString::fromUtf8("HEX文件-打开错误");
        QTest::newRow("too large") << int(ERR_HEX_TOO_LARGE) << QString::fromUtf8("HEX文件-地址超出范围");
        QTest::newRow("no data") << int(ERR_HEX_NO_DATA) << QString::fromUtf8("HEX文件-没有数据");
        QTest::newRow("part id") << int(ERR_DETECT_PART_ID) << QString::fromUtf8("检测-读Partid错误");
        QTest::newRow("new boot erase") << int(ERR_NEWBOOT_ERASE) << QString::fromUtf8("NEWISP-设备擦除错误");
        // Full-width commas (U+FF0C) inside the program-check texts.
        QTest::newRow("needs new boot")
            << int(ERR_CHECK_NEEDS_NEW_BOOT)
            << QString::fromUtf8("检查-这个程序需要V5.X硬件版本") + QChar(0xFF0C) +
                   QString::fromUtf8("但操作器硬件不是V5.X");
        QTest::newRow("needs ROM boot")
            << int(ERR_CHECK_NEEDS_ROM_BOOT)
            << QString::fromUtf8("检查-这个程序需要V4.X及以下硬件版本") + QChar(0xFF0C) +
                   QString::fromUtf8("但操作器硬件是V5.X");
        QTest::newRow("platform")
            << int(ERR_CHECK_PLATFORM)
            << QString::fromUtf8("检查-平台和程序类型不匹配") + QChar(0xFF0C) +
                   QString::fromUtf8("这个程序不能在此平台运行");
    }

    void exactTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        // A null result becomes an empty QString here and fails, as no expected text is empty.
        QCOMPARE(QString::fromUtf8(errorMessageUtf8(code)), text);
    }

    // Giving one of these numbers a text makes its row fail; the row then has to move to a code
    // still without one.
    void codesWithoutText_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("success") << int(JOB_OK);
        QTest::newRow("question asked") << int(ERR_CHECK_QUESTION);
        QTest::newRow("behind the HEX group") << 0x100A;
        QTest::newRow("behind the file kinds") << 0x1014;
        QTest::newRow("behind the check group") << 0x500C;
        QTest::newRow("behind the command group") << 0x7006;
        QTest::newRow("behind the verify group") << 0x8003;
        QTest::newRow("behind the serial group") << 0x9009;
        QTest::newRow("no such group") << 0xA000;
        QTest::newRow("negative") << -1;
    }

    void codesWithoutText()
    {
        QFETCH(int, code);
        QVERIFY(errorMessageUtf8(code) == nullptr);
    }
};

QTEST_APPLESS_MAIN(TestErrorText)
#include "test_error_text.moc"
