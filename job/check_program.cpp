#include "job/isp_thread.h"

int ISP_thread::checkProgram(bool) { return 0x5003; }
int ISP_thread::checkLoaderSupport() { return 0x4000; }
