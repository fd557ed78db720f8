#include "job/serial_link.h"

#include <QSerialPort>

namespace {
// How long drain() waits for written bytes to leave Qt's buffer for the driver.
constexpr int kDrainWriteWaitMs = 1000;
}

SerialLink::SerialLink(const QString &device, int baud) : port(new QSerialPort)
{
    port->setPortName(device);
    port->setBaudRate(baud);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
    port->setDataBits(QSerialPort::Data8);
    port->setStopBits(QSerialPort::OneStop);
}

SerialLink::~SerialLink() = default;

bool SerialLink::open(QString *why)
{
    if (port->open(QIODevice::ReadWrite))
        return true;
    if (why)
        *why = port->errorString();
    return false;
}

void SerialLink::close()
{
    if (port->isOpen())
        port->close();
}

bool SerialLink::isOpen() const { return port->isOpen() && !broken; }

void SerialLink::setDtr(bool on)
{
    // A pty has no modem lines and refuses the ioctl; the chip behind it needs none.
    if (isOpen() && !port->setDataTerminalReady(on))
        port->clearError();
}

void SerialLink::setRts(bool on)
{
    if (isOpen() && !port->setRequestToSend(on))
        port->clearError();
}

void SerialLink::setSpeed(int baud)
{
    if (!port->setBaudRate(baud))
        port->clearError();
}

void SerialLink::drain()
{
    if (!isOpen())
        return;
    for (int waited = 0; port->bytesToWrite() > 0 && waited < kDrainWriteWaitMs; waited += 10)
        if (!port->waitForBytesWritten(10))
            noteFailure();
    if (!port->clear(QSerialPort::Input))
        noteFailure();
    port->readAll();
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

void SerialLink::moveToThread(QThread *target) { port->moveToThread(target); }
