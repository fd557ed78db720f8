// SPDX-License-Identifier: GPL-2.0-or-later
// The data phase of the ROM bootloader's W command, after its echo and "0": the bytes as UU
// lines with a checksum line after every 20 lines and after the last (answered "OK", or
// "RESEND" for the block to be sent again), or as plain binary on the ROMs that take that.
#pragma once

class IspChannel;

// Where the writers of UU lines differ: the RAM loader download and the ROM write path put the
// same lines on the wire, but end and resend a refused block their own way.
struct UuDataRules {
    int failedCode;           // a block of 20 lines whose checksum is refused three times
    int shortBlockFailedCode; // the same for a last block of fewer lines
    // Each refusal is followed by the block's lines once more; after the third one too (the
    // loader download), or only while a further attempt follows (the ROM write path).
    bool resendAfterLastRefusal;
    // Whether the input is drained before each resent line, as before each line sent first.
    bool drainBeforeResentLines;
};

// 0, or the rule's code for the block whose checksum is refused three times.
int sendUuData(IspChannel &channel, const unsigned char *data, int size, const UuDataRules &rules);
// The bytes as they are, then their echo (the ROM's echo is on): 0, or failedCode when the echo
// does not come back whole and equal.
int sendBinaryData(IspChannel &channel, const unsigned char *data, int size, int failedCode);
