#include "job/isp_thread.h"

int ISP_thread::fastDownload() { return 0x6002; }
uint16_t ISP_thread::crc16(const uint8_t *, uint16_t) { return 0xFFFF; }
