#include "job/isp_thread.h"

int ISP_thread::eraseChip() { return 0x7000; }
