// SPDX-License-Identifier: GPL-2.0-or-later
// The job's link: it opens the serial port or the network programmer's socket its set-up
// named into its ISP channel, restarts the chip and closes the link again; the exchange
// operations are the channel's.
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/link.h"
#include "job/port_names.h"
#include "job/port_rights.h"
#include "job/serial_link.h"
#include "job/udp_link.h"

#include <QDebug>

// Serial and network set-ups part here: the UDP link is attached only once its bind succeeded,
// while the serial link is attached first and opened through the channel, so it stays attached
// even when opening fails. Success on serial also means the chip has been sent through
// resetTarget.
int ISP_thread::openLink()
{
    channel.close();
    deniedSerialDevice.clear();
    romBaudInUse = 0;  // a new link starts at the sync speed
    QString why;
    if (useNet) {
        auto udp = std::make_unique<UdpLink>(netAddress, netPort);
        if (!udp->open(&why)) {
            qDebug().noquote().nospace() << "network link: cannot bind UDP port " << netPort << ": " << why;
            return ERR_LINK_OPEN_NET;
        }
        // Returns without a reset, because the network programmer cannot restart the chip.
        channel.attach(std::move(udp));
        return JOB_OK;
    }
    const QString device = resolveSerialPortName(portName);
    if (serialLinkMaker)
        channel.attach(serialLinkMaker(device, baudRate));
    else
        channel.attach(std::make_unique<SerialLink>(device, baudRate));
    if (!channel.link()->open(&why)) {
        // The closed port stays until closeLink, whose release sequence then only waits.
        const OpenFailure failure = channel.link()->openFailure();
        switch (failure.kind) {
        case OpenFailure::Missing:
            errorDetail = tr("串口%1不存在").arg(device);
            break;
        case OpenFailure::Busy:
            errorDetail = failure.holder.isEmpty() ? tr("串口%1被其他程序占用").arg(device)
                                                   : tr("串口%1被其他程序占用：%2").arg(device, failure.holder);
            break;
        case OpenFailure::NoPermission:
            // Set for this kind of failure alone and cleared at the start of each openLink, so a
            // non-empty value means the latest attempt was refused for lack of rights.
            deniedSerialDevice = device;
            errorDetail = tr("没有打开串口%1的权限（用户需加入拥有它的组，Debian上为dialout）").arg(device);
            break;
        case OpenFailure::Other:
            errorDetail = tr("串口%1：%2").arg(device, why);
            break;
        }
        qDebug().noquote().nospace() << "serial link: cannot open " << device << ": " << why << " - "
                                     << errorDetail;
        return ERR_LINK_OPEN_SERIAL;
    }
    // false asks for a restart into the bootloader; it needs the port open, since the reset and
    // boot-select pins hang on its modem lines.
    resetTarget(false);
    return JOB_OK;
}

int ISP_thread::closeLink()
{
    // Must come before channel.close(), while the modem lines can still be driven; true lets the
    // chip leave the bootloader.
    if (!useNet)
        resetTarget(true);
    channel.close();
    return JOB_OK;
}

void ISP_thread::resetTarget(bool leaveBoot)
{
    if (resetWiring.manual) {
        // With manual wiring the operator is prompted only on the way into the bootloader; on
        // leaving, nothing happens at all.
        if (!leaveBoot)
            emit ResetRequest(tr("请按住ISP键并按复位键..."));
        return;
    }
    channel.pulseReset(resetWiring, leaveBoot);
}

int ISP_thread::drainInput()
{
    channel.drain();
    return JOB_OK;
}

// JOB_OK here says nothing about delivery, as link writes do not report failures.
int ISP_thread::sendText(const char *text)
{
    channel.send(text);
    return JOB_OK;
}

int ISP_thread::sendBlock(const char *data, int length)
{
    channel.sendBlock(data, length);
    return JOB_OK;
}

int ISP_thread::receiveLines(char *buffer, int capacity, int *received, int lineCount, int timeoutMs)
{
    return channel.receiveLines(buffer, capacity, received, lineCount, timeoutMs);
}

int ISP_thread::receiveBytes(char *buffer, int capacity, int *received, int byteCount, int timeoutMs)
{
    return channel.receiveBytes(buffer, capacity, received, byteCount, timeoutMs);
}

// Leaves romBaudInUse unchanged; openLink resets it to 0.
void ISP_thread::setLinkSpeed(qint32 baud)
{
    channel.setSpeed(baud);
}

void ISP_thread::sleepMs(int ms)
{
    channel.sleep(ms);
}
