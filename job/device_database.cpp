#include "job/isp_thread.h"

void ISP_thread::loadDeviceDatabase() {}
int ISP_thread::importDevices(const cJSON *) { return 0; }
