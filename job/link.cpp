#include "job/isp_thread.h"
#include "job/link.h"

int ISP_thread::openLink() { return 0x3000; }
int ISP_thread::closeLink() { return 0; }
void ISP_thread::resetTarget(bool) {}
int ISP_thread::drainInput() { return 0; }
int ISP_thread::sendText(const char *) { return 0; }
int ISP_thread::sendBlock(const char *, int) { return 0; }
int ISP_thread::receiveLines(char *buffer, int, int *received, int, int) { *received = 0; buffer[0] = 0; return 0x3002; }
int ISP_thread::receiveBytes(char *buffer, int, int *received, int, int) { *received = 0; buffer[0] = 0; return 0x3002; }
void ISP_thread::setLinkSpeed(qint32) {}
