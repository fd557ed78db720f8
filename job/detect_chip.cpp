#include "job/isp_thread.h"

int ISP_thread::detectChip() { return 0x2000; }
void ISP_thread::parseWhoAreYouReply(char *) {}
void ISP_thread::parseUidReply(char *) {}
