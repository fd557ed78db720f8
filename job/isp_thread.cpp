#include "job/isp_thread.h"

#include "job/link.h"

ISP_thread::ISP_thread(QObject *parent) : QThread(parent) {}

ISP_thread::~ISP_thread() = default;
