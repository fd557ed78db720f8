// SPDX-License-Identifier: GPL-2.0-or-later
// The serial link: a QSerialPort at 8N1 without flow control, used blocking on the job's
// thread. DTR drives the chip's reset and RTS its boot-select input.
#pragma once
#include <memory>

#include "job/link.h"
#include "job/serial_low_latency.h"

class QSerialPort;

class SerialLink : public JobLink {
public:
    SerialLink(const QString &device, int baud,
               SerialLowLatency lowLatency = SerialLowLatency());
    ~SerialLink() override;

    LinkShape shape() const override { return kSerialShape; }
    bool open(QString *why) override;
    OpenFailure openFailure() const override { return failure; }
    void close() override;
    void setDtr(bool on) override;
    void setRts(bool on) override;
    void setSpeed(int baud) override;
    void drain() override;
    void write(const char *data, int length) override;
    int read(char *buffer, int capacity) override;

private:
    bool isOpen() const;
    void noteFailure();
    void waitUntilSent();

    std::unique_ptr<QSerialPort> port;
    SerialLowLatency lowLatency;
    bool broken = false;
    OpenFailure failure;
    QString device;
};
