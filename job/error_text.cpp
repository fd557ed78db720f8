#include <QCoreApplication>

#include "job/error_codes.h"
#include "job/isp_thread.h"

const char *errorMessageUtf8(int) { return nullptr; }

QString ISP_thread::errorText(int code) const
{
    const char *text = errorMessageUtf8(code);
    return text ? QCoreApplication::translate("ISP_thread", text) : QString();
}
