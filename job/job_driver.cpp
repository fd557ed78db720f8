#include "job/isp_thread.h"

void ISP_thread::setupSerialJob(const QString &port, int baud, const QString &file)
{
    portName = port;
    baudRate = baud;
    filePath = file;
    useNet = false;
    syncAttempts = 5000;
    loadDeviceDatabase();
}

void ISP_thread::setupNetJob(const QString &address, quint16 port, const QString &file)
{
    netAddress = address;
    netPort = port;
    filePath = file;
    useNet = true;
    syncAttempts = 5;
    loadDeviceDatabase();
}

void ISP_thread::continueAfterConfirm() {}
void ISP_thread::cancelAfterQuestion() {}
void ISP_thread::run() {}
int ISP_thread::runStages() { return 0; }
int ISP_thread::finishAfterCheck() { return 0; }
