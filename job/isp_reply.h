// SPDX-License-Identifier: GPL-2.0-or-later
// Judging the answers of the exchanges that are not ROM commands (synchronisation, the new
// boot's commands, a data phase's checksum; the ROM's commands are isp_commands.h). A reply is
// the zero-terminated text received for one exchange, echo included.
#pragma once
#include <cstdint>

// Return-code check: the reply is the command's echo followed by exactly "0\r\n".
bool replyIsEchoAndZero(const char *reply, const char *command);
// Exact-reply check: the whole reply equals expected.
bool replyIsExactly(const char *reply, const char *expected);

// Reads an unsigned number from reply at offset: white space skipped, an optional sign, then
// digits in base 10 or 16 up to the first other character; 0 where no digit follows. *end
// receives the offset where reading stopped. Never reads past the reply's terminator.
uint32_t readNumberAt(const char *reply, int offset, int base, int *end = nullptr);
