// SPDX-License-Identifier: GPL-2.0-or-later
// Judging the ROM bootloader's answers. The chip echoes every command line it receives and
// then answers in lines ending "\r\n"; a reply is the zero-terminated text received for one
// command, echo included.
#pragma once
#include <cstdint>

// Return-code check: the reply is the command's echo followed by exactly "0\r\n".
bool replyIsEchoAndZero(const char *reply, const char *command);
// Exact-reply check: the whole reply equals expected.
bool replyIsExactly(const char *reply, const char *expected);
// Echo check: the reply begins with the command; the lines after it are data.
bool replyStartsWithEcho(const char *reply, const char *command);

// Reads an unsigned number from reply at offset: white space skipped, an optional sign, then
// digits in base 10 or 16 up to the first other character; 0 where no digit follows. *end
// receives the offset where reading stopped. Never reads past the reply's terminator.
uint32_t readNumberAt(const char *reply, int offset, int base, int *end = nullptr);
