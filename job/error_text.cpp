// SPDX-License-Identifier: GPL-2.0-or-later
#include <QCoreApplication>

#include "job/error_codes.h"
#include "job/isp_thread.h"

namespace {

struct ErrorMessage {
    int code;
    const char *text;  // UTF-8; starts with the name of the code's group
};

// Each text is marked for lupdate in the context errorText looks it up in.

// The commas inside the program-check texts are full-width (U+FF0C), as operators read them.
const ErrorMessage errorMessages[] = {
    {ERR_HEX_OPEN, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-打开错误")},
    {ERR_HEX_CHECKSUM, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-检验错误")},
    {ERR_HEX_LINE_LENGTH, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-行长度错误")},
    {ERR_HEX_TOO_LARGE, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-地址超出范围")},
    {ERR_HEX_NO_DATA, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-没有数据")},
    {ERR_HEX_CUT_SHORT, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-文件不完整，缺少结束记录")},
    {ERR_HEX_NOT_A_FILE, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-不是普通文件")},
    {ERR_HEX_ELF, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-这是ELF文件，不是HEX文件")},
    {ERR_HEX_BINARY, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-这是二进制文件，不是HEX文件")},
    {ERR_HEX_OVERLAP, QT_TRANSLATE_NOOP("ISP_thread", "HEX文件-两条记录给同一地址不同的数据")},
    {ERR_IMAGE_NOT_ELF, QT_TRANSLATE_NOOP("ISP_thread", "ELF文件-不是ARM 32位ELF文件")},
    {ERR_IMAGE_ELF_NO_LOAD, QT_TRANSLATE_NOOP("ISP_thread", "ELF文件-没有可装载的数据段")},
    {ERR_IMAGE_BIN_NO_ADDRESS, QT_TRANSLATE_NOOP("ISP_thread", "BIN文件-需要指定烧录地址")},
    {ERR_IMAGE_NOT_BINARY, QT_TRANSLATE_NOOP("ISP_thread", "BIN文件-实际是ELF或HEX文件")},

    {ERR_DETECT_NO_DEVICE, QT_TRANSLATE_NOOP("ISP_thread", "检测-没有发现支持的设备")},
    {ERR_DETECT_SYNC, QT_TRANSLATE_NOOP("ISP_thread", "检测-设备不能同步")},
    {ERR_DETECT_OSC, QT_TRANSLATE_NOOP("ISP_thread", "检测-设置OSC错误")},
    {ERR_DETECT_BOOT_VERSION, QT_TRANSLATE_NOOP("ISP_thread", "检测-读Boot版本错误")},
    {ERR_DETECT_PART_ID, QT_TRANSLATE_NOOP("ISP_thread", "检测-读Partid错误")},
    {ERR_DETECT_UNSUPPORTED, QT_TRANSLATE_NOOP("ISP_thread", "检测-设备不支持")},
    {ERR_DETECT_PROTECTED, QT_TRANSLATE_NOOP("ISP_thread", "检测-芯片已加读保护，需允许整片擦除")},
    {ERR_DETECT_NOT_EXPECTED, QT_TRANSLATE_NOOP("ISP_thread", "检测-芯片型号与预期不符")},

    {ERR_LINK_OPEN_SERIAL, QT_TRANSLATE_NOOP("ISP_thread", "通讯-打开串口错误")},
    {ERR_LINK_OPEN_NET, QT_TRANSLATE_NOOP("ISP_thread", "通讯-打开网络错误")},
    {ERR_LINK_TIMEOUT, QT_TRANSLATE_NOOP("ISP_thread", "通讯-接收超时")},
    {ERR_LINK_OVERFLOW, QT_TRANSLATE_NOOP("ISP_thread", "通讯-接收缓冲溢出")},

    {ERR_LOADER_UNSUPPORTED, QT_TRANSLATE_NOOP("ISP_thread", "下载IAP-不支持本设备")},
    {ERR_LOADER_CRC, QT_TRANSLATE_NOOP("ISP_thread", "下载IAP-错误CRC")},
    {ERR_LOADER_CRC_LAST, QT_TRANSLATE_NOOP("ISP_thread", "下载IAP-错误CRC2")},

    {ERR_CHECK_NEEDS_NEW_BOOT, QT_TRANSLATE_NOOP("ISP_thread", "检查-这个程序需要V5.X硬件版本，但操作器硬件不是V5.X")},
    {ERR_CHECK_NEEDS_ROM_BOOT, QT_TRANSLATE_NOOP("ISP_thread", "检查-这个程序需要V4.X及以下硬件版本，但操作器硬件是V5.X")},
    {ERR_CHECK_PLATFORM, QT_TRANSLATE_NOOP("ISP_thread", "检查-平台和程序类型不匹配，这个程序不能在此平台运行")},
    {ERR_CHECK_INTERNAL, QT_TRANSLATE_NOOP("ISP_thread", "检查-内部错误")},
    {ERR_CHECK_OUTSIDE_FLASH, QT_TRANSLATE_NOOP("ISP_thread", "检查-程序地址超出芯片Flash范围")},
    {ERR_CHECK_LOCKS_CHIP, QT_TRANSLATE_NOOP("ISP_thread", "检查-程序会永久锁定芯片，需允许锁定")},
    {ERR_CHECK_WRONG_CORE, QT_TRANSLATE_NOOP("ISP_thread", "检查-程序是为另一种内核编译的，不能在此芯片运行")},
    {ERR_CHECK_STACK_OUTSIDE_RAM, QT_TRANSLATE_NOOP("ISP_thread", "检查-程序的初始栈指针不在芯片RAM内")},
    {ERR_CHECK_RESET_VECTOR, QT_TRANSLATE_NOOP("ISP_thread", "检查-程序的复位向量无效（不是Thumb地址或不在Flash内）")},
    {ERR_CHECK_READ_RANGE, QT_TRANSLATE_NOOP("ISP_thread", "检查-读出范围超出芯片Flash范围")},
    {ERR_CHECK_NEW_BOOT_READ, QT_TRANSLATE_NOOP("ISP_thread", "检查-新Boot芯片不能读出、查空或只校验")},
    // ERR_CHECK_QUESTION has no text: the operator has already been asked.

    {ERR_FAST_UNTESTED, QT_TRANSLATE_NOOP("ISP_thread", "快速下载-设备没有测试")},
    {ERR_FAST_BANK, QT_TRANSLATE_NOOP("ISP_thread", "快速下载-设置BANK错误")},
    {ERR_FAST_HEADER, QT_TRANSLATE_NOOP("ISP_thread", "快速下载-设置地址长度错误")},
    {ERR_FAST_DATA, QT_TRANSLATE_NOOP("ISP_thread", "快速下载-数据错误")},

    {ERR_ISP_UNLOCK, QT_TRANSLATE_NOOP("ISP_thread", "NXPISP-设备解锁错误")},
    {ERR_ISP_WRITE, QT_TRANSLATE_NOOP("ISP_thread", "NXPISP-设备写错误")},
    {ERR_ISP_PREPARE, QT_TRANSLATE_NOOP("ISP_thread", "NXPISP-设备准备错误")},
    {ERR_ISP_ERASE, QT_TRANSLATE_NOOP("ISP_thread", "NXPISP-设备擦除错误")},
    {ERR_NEWBOOT_ERASE, QT_TRANSLATE_NOOP("ISP_thread", "NEWISP-设备擦除错误")},
    {ERR_ISP_BLANK_CHECK, QT_TRANSLATE_NOOP("ISP_thread", "NXPISP-设备查空错误")},

    {ERR_VERIFY_MISMATCH, QT_TRANSLATE_NOOP("ISP_thread", "校验-芯片内容与程序不符")},
    {ERR_VERIFY_NO_ANSWER, QT_TRANSLATE_NOOP("ISP_thread", "校验-读取校验值错误")},
    {ERR_READ_FAILED, QT_TRANSLATE_NOOP("ISP_thread", "读出-读取芯片Flash错误")},

    {ERR_SERIAL_IN_CHECKSUM, QT_TRANSLATE_NOOP("ISP_thread", "序列号-地址在校验字内")},
    {ERR_SERIAL_OUTSIDE_IMAGE, QT_TRANSLATE_NOOP("ISP_thread", "序列号-地址超出程序Flash范围")},
    {ERR_SERIAL_USED_UP, QT_TRANSLATE_NOOP("ISP_thread", "序列号-号码已用完")},
    {ERR_SERIAL_STORE, QT_TRANSLATE_NOOP("ISP_thread", "序列号-记录库无法连接")},
    {ERR_SERIAL_PLAN, QT_TRANSLATE_NOOP("ISP_thread", "序列号-设置错误")},
    {ERR_SERIAL_NOT_RESERVED, QT_TRANSLATE_NOOP("ISP_thread", "序列号-目标地址不是程序预留的空白区")},
    {ERR_SERIAL_UNALIGNED, QT_TRANSLATE_NOOP("ISP_thread", "序列号-地址未按格式对齐")},
    {ERR_SERIAL_SETS_CRP, QT_TRANSLATE_NOOP("ISP_thread", "序列号-号码会开启读保护")},
    {ERR_SERIAL_OVERLAP, QT_TRANSLATE_NOOP("ISP_thread", "序列号-号码与记录库中另一序列重叠")},
};

}  // namespace

const char *errorMessageUtf8(int code)
{
    for (const ErrorMessage &message : errorMessages) {
        if (message.code == code)
            return message.text;
    }
    return nullptr;
}

QString ISP_thread::errorText(int code) const
{
    const char *text = errorMessageUtf8(code);
    return text ? QCoreApplication::translate("ISP_thread", text) : QString();
}
