#include "job/isp_thread.h"

int ISP_thread::downloadLoader() { return 0x4000; }
