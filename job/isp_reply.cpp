// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_reply.h"

#include <cstdlib>
#include <cstring>

bool replyIsEchoAndZero(const char *reply, const char *command)
{
    const size_t n = strlen(command);
    return strncmp(reply, command, n) == 0 && strcmp(reply + n, "0\r\n") == 0;
}

bool replyIsExactly(const char *reply, const char *expected) { return strcmp(reply, expected) == 0; }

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
