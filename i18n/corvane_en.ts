<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Dialog</name>
    <message>
        <source>Network Server:</source>
        <translation>Network Server:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>file type (*.hex *.h75)</source>
        <translation>file type (*.hex *.h75)</translation>
    </message>
    <message>
        <source>CPU:</source>
        <translation>CPU:</translation>
    </message>
    <message>
        <source>Use Net</source>
        <translation>Use Net</translation>
    </message>
    <message>
        <source>COM:</source>
        <translation>COM:</translation>
    </message>
    <message>
        <source>File:</source>
        <translation>File:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>modified:</source>
        <translation>modified:</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Verify</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>Count:</source>
        <translation>Count:</translation>
    </message>
    <message>
        <source>Time:</source>
        <translation>Time:</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>失败 %1：%2</source>
        <translation>Failed %1: %2</translation>
    </message>
    <message>
        <source>错误代码 %1
%2</source>
        <translation>Error code %1
%2</translation>
    </message>
</context>
<context>
    <name>ISP_thread</name>
    <message>
        <source>正在烧录的UID与旧ID不一致，是否确认烧录？</source>
        <translation>The UID to be programmed differs from the chip&apos;s old ID. Program it anyway?</translation>
    </message>
    <message>
        <source>旧ID: </source>
        <translation>Old ID: </translation>
    </message>
    <message>
        <source>HEX文件-打开错误</source>
        <translation>HEX file-cannot open the file</translation>
    </message>
    <message>
        <source>HEX文件-检验错误</source>
        <translation>HEX file-checksum error</translation>
    </message>
    <message>
        <source>HEX文件-行长度错误</source>
        <translation>HEX file-line length error</translation>
    </message>
    <message>
        <source>HEX文件-地址超出范围</source>
        <translation>HEX file-address out of range</translation>
    </message>
    <message>
        <source>HEX文件-没有数据</source>
        <translation>HEX file-no data</translation>
    </message>
    <message>
        <source>检测-没有发现支持的设备</source>
        <translation>Detection-no supported device found</translation>
    </message>
    <message>
        <source>检测-设备不能同步</source>
        <translation>Detection-the device does not synchronise</translation>
    </message>
    <message>
        <source>检测-设置OSC错误</source>
        <translation>Detection-setting the oscillator failed</translation>
    </message>
    <message>
        <source>检测-读Boot版本错误</source>
        <translation>Detection-reading the boot version failed</translation>
    </message>
    <message>
        <source>检测-读Partid错误</source>
        <translation>Detection-reading the part ID failed</translation>
    </message>
    <message>
        <source>检测-设备不支持</source>
        <translation>Detection-device not supported</translation>
    </message>
    <message>
        <source>通讯-打开串口错误</source>
        <translation>Communication-cannot open the serial port</translation>
    </message>
    <message>
        <source>通讯-打开网络错误</source>
        <translation>Communication-cannot open the network</translation>
    </message>
    <message>
        <source>通讯-接收超时</source>
        <translation>Communication-receive time-out</translation>
    </message>
    <message>
        <source>通讯-接收缓冲溢出</source>
        <translation>Communication-receive buffer overflow</translation>
    </message>
    <message>
        <source>下载IAP-不支持本设备</source>
        <translation>IAP download-this device is not supported</translation>
    </message>
    <message>
        <source>下载IAP-错误CRC</source>
        <translation>IAP download-CRC error</translation>
    </message>
    <message>
        <source>下载IAP-错误CRC2</source>
        <translation>IAP download-CRC error 2</translation>
    </message>
    <message>
        <source>检查-这个程序需要V5.X硬件版本，但操作器硬件不是V5.X</source>
        <translation>Check-this program needs V5.X hardware, but the programmer hardware is not V5.X</translation>
    </message>
    <message>
        <source>检查-这个程序需要V4.X及以下硬件版本，但操作器硬件是V5.X</source>
        <translation>Check-this program needs V4.X or older hardware, but the programmer hardware is V5.X</translation>
    </message>
    <message>
        <source>检查-平台和程序类型不匹配，这个程序不能在此平台运行</source>
        <translation>Check-platform and program type do not match, this program cannot run on this platform</translation>
    </message>
    <message>
        <source>检查-内部错误</source>
        <translation>Check-internal error</translation>
    </message>
    <message>
        <source>检查-程序地址超出芯片Flash范围</source>
        <translation>Check-the program&apos;s addresses lie outside the chip&apos;s flash</translation>
    </message>
    <message>
        <source>快速下载-设备没有测试</source>
        <translation>Fast download-the device has not been tested</translation>
    </message>
    <message>
        <source>快速下载-设置BANK错误</source>
        <translation>Fast download-setting the BANK failed</translation>
    </message>
    <message>
        <source>快速下载-设置地址长度错误</source>
        <translation>Fast download-setting address and length failed</translation>
    </message>
    <message>
        <source>快速下载-数据错误</source>
        <translation>Fast download-data error</translation>
    </message>
    <message>
        <source>NXPISP-设备解锁错误</source>
        <translation>NXPISP-unlocking the device failed</translation>
    </message>
    <message>
        <source>NXPISP-设备写错误</source>
        <translation>NXPISP-writing to the device failed</translation>
    </message>
    <message>
        <source>NXPISP-设备准备错误</source>
        <translation>NXPISP-preparing the device failed</translation>
    </message>
    <message>
        <source>NXPISP-设备擦除错误</source>
        <translation>NXPISP-erasing the device failed</translation>
    </message>
    <message>
        <source>序列号-地址在校验字内</source>
        <translation>Serial number-the address lies in words a checksum covers</translation>
    </message>
    <message>
        <source>序列号-地址超出程序Flash范围</source>
        <translation>Serial number-the address lies outside the program's flash</translation>
    </message>
    <message>
        <source>序列号-号码已用完</source>
        <translation>Serial number-the plan's numbers are used up</translation>
    </message>
    <message>
        <source>序列号-记录库无法连接</source>
        <translation>Serial number-the record store cannot be reached</translation>
    </message>
    <message>
        <source>序列号-设置错误</source>
        <translation>Serial number-the plan in the settings is not valid</translation>
    </message>
    <message>
        <source>序列号-目标地址不是程序预留的空白区</source>
        <translation>Serial number-the target bytes are not the program's reserved blank (0xFF) place</translation>
    </message>
    <message>
        <source>序列号-地址未按格式对齐</source>
        <translation>Serial number-the address is not aligned as its format needs</translation>
    </message>
    <message>
        <source>序列号-号码会开启读保护</source>
        <translation>Serial number-the number would turn on code read protection</translation>
    </message>
    <message>
        <source>序列号-号码与记录库中另一序列重叠</source>
        <translation>Serial number-the numbers overlap another sequence in the record store</translation>
    </message>
    <message>
        <source>NEWISP-设备擦除错误</source>
        <translation>NEWISP-erasing the device failed</translation>
    </message>
    <message>
        <source>文件转换...</source>
        <translation>Converting file...</translation>
    </message>
    <message>
        <source>文件转换...错误</source>
        <translation>Converting file...failed</translation>
    </message>
    <message>
        <source>打开端口...</source>
        <translation>Opening port...</translation>
    </message>
    <message>
        <source>打开端口...错误</source>
        <translation>Opening port...failed</translation>
    </message>
    <message>
        <source>检测芯片...</source>
        <translation>Detecting chip...</translation>
    </message>
    <message>
        <source>检测芯片...错误</source>
        <translation>Detecting chip...failed</translation>
    </message>
    <message>
        <source>检测程序...</source>
        <translation>Checking program...</translation>
    </message>
    <message>
        <source>检测程序...错误</source>
        <translation>Checking program...failed</translation>
    </message>
    <message>
        <source>擦除芯片...</source>
        <translation>Erasing chip...</translation>
    </message>
    <message>
        <source>擦除芯片...错误</source>
        <translation>Erasing chip...failed</translation>
    </message>
    <message>
        <source>程序下载...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>程序下载...错误</source>
        <translation>Downloading...failed</translation>
    </message>
    <message>
        <source>程序下载...成功</source>
        <translation>Downloading...done</translation>
    </message>
    <message>
        <source>校验-芯片内容与程序不符</source>
        <translation>Verify-the chip&apos;s flash differs from the program</translation>
    </message>
    <message>
        <source>校验-读取校验值错误</source>
        <translation>Verify-reading the check value failed</translation>
    </message>
    <message>
        <source>校验...</source>
        <translation>Verifying...</translation>
    </message>
    <message>
        <source>校验...错误</source>
        <translation>Verifying...failed</translation>
    </message>
    <message>
        <source>请按住ISP键并按复位键...</source>
        <translation>Hold ISP, press reset...</translation>
    </message>
    <message>
        <source>检测-芯片已加读保护，需允许整片擦除</source>
        <translation>Detection-the chip is read-protected; allow a full erase to program it</translation>
    </message>
    <message>
        <source>检查-程序会永久锁定芯片，需允许锁定</source>
        <translation>Check-the program would lock the chip for good; allow the lock to write it</translation>
    </message>
    <message>
        <source>解除读保护...</source>
        <translation>Removing read protection...</translation>
    </message>
    <message>
        <source>解除读保护...错误</source>
        <translation>Removing read protection...failed</translation>
    </message>
    <message>
        <source>HEX文件-文件不完整，缺少结束记录</source>
        <translation>HEX file-incomplete, no end-of-file record</translation>
    </message>
    <message>
        <source>HEX文件-不是普通文件</source>
        <translation>HEX file-not a regular file</translation>
    </message>
    <message>
        <source>HEX文件-这是ELF文件，不是HEX文件</source>
        <translation>HEX file-this is an ELF file, not a HEX file</translation>
    </message>
    <message>
        <source>HEX文件-这是二进制文件，不是HEX文件</source>
        <translation>HEX file-this is a raw binary file, not a HEX file</translation>
    </message>
    <message>
        <source>HEX文件-两条记录给同一地址不同的数据</source>
        <translation>HEX file-two records give one address different data</translation>
    </message>
    <message>
        <source>检测-芯片型号与预期不符</source>
        <translation>Detection-the chip is not the expected part</translation>
    </message>
    <message>
        <source>检查-程序是为另一种内核编译的，不能在此芯片运行</source>
        <translation>Check-the program is built for another core and cannot run on this chip</translation>
    </message>
    <message>
        <source>检查-程序的初始栈指针不在芯片RAM内</source>
        <translation>Check-the program's initial stack pointer is outside the chip's RAM</translation>
    </message>
    <message>
        <source>检查-程序的复位向量无效（不是Thumb地址或不在Flash内）</source>
        <translation>Check-the program's reset vector is invalid (not a Thumb address, or outside the flash)</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <extracomment>the code's text, then what the job knows more about it</extracomment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>栈指针0x%1</source>
        <translation>stack pointer 0x%1</translation>
    </message>
    <message>
        <source>复位向量0x%1</source>
        <translation>reset vector 0x%1</translation>
    </message>
    <message>
        <source>第一个字0x%1</source>
        <translation>first word 0x%1</translation>
    </message>
    <message>
        <source>第%1行和第%2行</source>
        <translation>lines %1 and %2</translation>
    </message>
    <message>
        <source>第%1行</source>
        <translation>line %1</translation>
    </message>
    <message>
        <source>检测到%1，预期%2</source>
        <translation>found %1, expected %2</translation>
    </message>
    <message>
        <source>请检查网络编程器%1的连接、芯片接线和晶振设置(CRYSTAL)</source>
        <translation>check the network programmer %1, the chip's wiring and the crystal setting (CRYSTAL)</translation>
    </message>
    <message>
        <source>请检查接线和[Reset]复位设置、ISP进入引脚、晶振设置(CRYSTAL)以及端口%1</source>
        <translation>check the wiring and the [Reset] settings, the ISP entry pin, the crystal setting (CRYSTAL) and the port %1</translation>
    </message>
    <message>
        <source>操作员在提问时选择了取消</source>
        <translation>the operator chose Cancel at the question</translation>
    </message>
    <message>
        <source>串口%1不存在</source>
        <translation>serial port %1 does not exist</translation>
    </message>
    <message>
        <source>串口%1被其他程序占用</source>
        <translation>serial port %1 is held by another program</translation>
    </message>
    <message>
        <source>串口%1被其他程序占用：%2</source>
        <translation>serial port %1 is held by another program: %2</translation>
    </message>
    <message>
        <source>没有打开串口%1的权限（用户需加入拥有它的组，Debian上为dialout）</source>
        <translation>no permission to open serial port %1 (the user must be in the group that owns it, dialout on Debian)</translation>
    </message>
    <message>
        <source>串口%1：%2</source>
        <translation>serial port %1: %2</translation>
    </message>
    <message>
        <source>程序下载...成功，已校验</source>
        <translation>Downloading...done, verified</translation>
    </message>
    <message>
        <source>ELF文件-不是ARM 32位ELF文件</source>
        <translation>ELF file-not a 32-bit ARM ELF file</translation>
    </message>
    <message>
        <source>ELF文件-没有可装载的数据段</source>
        <translation>ELF file-no loadable segment with data</translation>
    </message>
    <message>
        <source>BIN文件-需要指定烧录地址</source>
        <translation>Binary file-the address it goes to is needed</translation>
    </message>
    <message>
        <source>BIN文件-实际是ELF或HEX文件</source>
        <translation>Binary file-it is an ELF or HEX file</translation>
    </message>
    <message>
        <source>检查-读出范围超出芯片Flash范围</source>
        <translation>Check-the range to read is not within the chip&apos;s flash</translation>
    </message>
    <message>
        <source>检查-新Boot芯片不能读出、查空或只校验</source>
        <translation>Check-a new-boot chip cannot be read, blank-checked or verified alone</translation>
    </message>
    <message>
        <source>NXPISP-设备查空错误</source>
        <translation>NXPISP-blank check failed</translation>
    </message>
    <message>
        <source>读出-读取芯片Flash错误</source>
        <translation>Read-reading the chip&apos;s flash failed</translation>
    </message>
    <message>
        <source>查空...</source>
        <translation>Blank check...</translation>
    </message>
    <message>
        <source>查空...错误</source>
        <translation>Blank check...failed</translation>
    </message>
    <message>
        <source>查空...成功</source>
        <translation>Blank check...done</translation>
    </message>
    <message>
        <source>读出...</source>
        <translation>Reading...</translation>
    </message>
    <message>
        <source>读出...错误</source>
        <translation>Reading...failed</translation>
    </message>
    <message>
        <source>读出...成功</source>
        <translation>Reading...done</translation>
    </message>
    <message>
        <source>校验...成功</source>
        <translation>Verifying...done</translation>
    </message>
</context>
<context>
    <name>LivePlot</name>
    <message>
        <source>曲线</source>
        <translation>Curve</translation>
    </message>
</context>
</TS>
