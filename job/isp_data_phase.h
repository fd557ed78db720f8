// SPDX-License-Identifier: GPL-2.0-or-later
// The data phase of the ROM bootloader's W command, after its echo and "0": the bytes as UU
// lines with a checksum line after every 20 lines and after the last (answered "OK", or
// "RESEND" for the block to be sent again), or as plain binary on the ROMs that take that.
#pragma once

class ISP_thread;

// 0, or failedCode when a block's checksum is refused three times (each refusal is followed by
// the block's lines once more).
int sendUuData(ISP_thread &job, const unsigned char *data, int size, int failedCode);
// The bytes as they are, then their echo (the ROM's echo is on): 0, or failedCode when the echo
// does not come back whole and equal.
int sendBinaryData(ISP_thread &job, const unsigned char *data, int size, int failedCode);
