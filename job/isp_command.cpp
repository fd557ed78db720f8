#include "job/isp_thread.h"

bool ISP_thread::sendIspCommand(const char *, char *, int, int) { return false; }
