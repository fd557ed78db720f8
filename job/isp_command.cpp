// SPDX-License-Identifier: GPL-2.0-or-later
// One ISP command with a return code, and the checks every exchange judges its reply with.
#include "job/isp_reply.h"
#include "job/isp_thread.h"

#include <cstdlib>
#include <cstring>

bool replyIsEchoAndZero(const char *reply, const char *command)
{
    const size_t n = strlen(command);
    return strncmp(reply, command, n) == 0 && strcmp(reply + n, "0\r\n") == 0;
}

bool replyIsExactly(const char *reply, const char *expected) { return strcmp(reply, expected) == 0; }

bool replyStartsWithEcho(const char *reply, const char *command)
{
    return strncmp(reply, command, strlen(command)) == 0;
}

uint32_t readNumberAt(const char *reply, int offset, int base, int *end)
{
    if (offset < 0 || size_t(offset) > strlen(reply)) {
        if (end)
            *end = offset;
        return 0;
    }
    char *stop = nullptr;
    const unsigned long value = strtoul(reply + offset, &stop, base);
    if (end)
        *end = int(stop - reply);
    return uint32_t(value);
}

bool ISP_thread::sendIspCommand(const char *command, char *buffer, int bufferSize, int timeoutMs)
{
    return channel.command(command, buffer, bufferSize, timeoutMs);
}
