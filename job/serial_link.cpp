// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/serial_link.h"
#include "job/port_rights.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSerialPort>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {

// QSerialPort's error after a failed open, told apart as the operator needs it: on Linux a
// port held by another program (its lock file, or TIOCEXCL) is a PermissionError as well.
OpenFailure diagnoseOpenFailure(const QString &device, QSerialPort::SerialPortError error)
{
    OpenFailure failure;
    if (error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device)) {
        failure.kind = OpenFailure::Missing;
    } else if (lacksPortRights(device)) {
        failure.kind = OpenFailure::NoPermission;
    } else if (error == QSerialPort::PermissionError) {
        failure.kind = OpenFailure::Busy;
        failure.holder = portHolders(device);
    }
    return failure;
}
// How long drain() and a line or speed change wait for written bytes to leave Qt's buffer,
// and then the driver's queue: far longer than 4 KiB take at 9600 baud, short enough that a
// stuck adapter cannot hold the job.
constexpr int kDrainWriteWaitMs = 1000;

// A driver that refuses low latency refuses it every time: say so once per device.
bool firstRefusal(const QString &device)
{
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    if (told.contains(device))
        return false;
    told.insert(device);
    return true;
}
}

SerialLink::SerialLink(const QString &device, int baud, SerialLowLatency lowLatency)
    : port(new QSerialPort), lowLatency(std::move(lowLatency)), device(device)
{
    port->setPortName(device);
    port->setBaudRate(baud);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
    port->setDataBits(QSerialPort::Data8);
    port->setStopBits(QSerialPort::OneStop);
}

SerialLink::~SerialLink() { close(); }

bool SerialLink::open(QString *why)
{
    if (port->open(QIODevice::ReadWrite)) {
#ifdef Q_OS_LINUX
        QString refused;
        if (!lowLatency.enter(int(port->handle()), &refused) && firstRefusal(port->portName()))
            qDebug() << "serial port" << port->portName() << "refuses low-latency mode:" << refused
                     << "- answers may wait for the adapter's latency timer";
#endif
        return true;
    }
    if (why)
        *why = port->errorString();
    failure = diagnoseOpenFailure(device, port->error());
    return false;
}

void SerialLink::close()
{
    if (!port->isOpen())
        return;
    lowLatency.leave();
    port->close();
}

bool SerialLink::isOpen() const { return port->isOpen() && !broken; }

void SerialLink::setDtr(bool on)
{
    // A pty has no modem lines and refuses the ioctl; the chip behind it needs none.
    waitUntilSent();
    if (isOpen() && !port->setDataTerminalReady(on))
        port->clearError();
}

void SerialLink::setRts(bool on)
{
    waitUntilSent();
    if (isOpen() && !port->setRequestToSend(on))
        port->clearError();
}

void SerialLink::setSpeed(int baud)
{
    // Bytes still in the UART would go out at the new speed, garbled.
    waitUntilSent();
    if (!port->setBaudRate(baud))
        port->clearError();
}

void SerialLink::drain()
{
    if (!isOpen())
        return;
    waitUntilSent();
    if (!port->clear(QSerialPort::Input))
        noteFailure();
    port->readAll();
}

// Waits until what was written has left the UART: out of Qt's buffer, out of the driver's
// queue, then tcdrain for the last bytes in the hardware. The queue is watched with a bound
// first, because tcdrain itself would wait for ever on an adapter that has stopped sending.
void SerialLink::waitUntilSent()
{
    if (!isOpen())
        return;
    QElapsedTimer waited;
    waited.start();
    while (port->bytesToWrite() > 0 && waited.elapsed() < kDrainWriteWaitMs)
        if (!port->waitForBytesWritten(10))
            noteFailure();
#ifdef Q_OS_UNIX
    const int fd = int(port->handle());
    int queued = 0;
    while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && waited.elapsed() < kDrainWriteWaitMs)
        QThread::msleep(1);
    if (queued <= 0)
        tcdrain(fd);
#endif
}

void SerialLink::write(const char *data, int length)
{
    if (!isOpen() || length <= 0)
        return;
    if (port->write(data, length) < 0) {
        noteFailure();
        return;
    }
    // No event loop runs on this thread: hand the bytes to the driver now.
    port->flush();
}

int SerialLink::read(char *buffer, int capacity)
{
    if (!isOpen())
        return broken ? kBroken : kNothing;
    if (capacity <= 0)
        return kNothing;
    if (port->bytesAvailable() == 0 && !port->waitForReadyRead(1)) {
        noteFailure();
        return broken ? kBroken : kNothing;
    }
    const qint64 n = port->read(buffer, 1);
    if (n > 0)
        return int(n);
    noteFailure();
    return broken ? kBroken : kNothing;
}

// Tells a quiet line from a dead one: a time-out is normal, a resource or read error means
// the adapter or the far end has gone, and every later read would fail the same way.
void SerialLink::noteFailure()
{
    switch (port->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:
        break;
    default:
        broken = true;
        break;
    }
    port->clearError();
}

