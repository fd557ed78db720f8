// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_data_phase.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "job/error_codes.h"
#include "job/isp_channel.h"
#include "job/isp_reply.h"
#include "job/uu_encode.h"

namespace {

constexpr int REPLY_TIMEOUT_MS = 2000;
constexpr int LINES_PER_CHECKSUM = 20;  // NXP ISP: a checksum after every 20 data lines
constexpr int CHECKSUM_ATTEMPTS = 3;

void receiveReply(IspChannel &channel, char (&reply)[128], int lineCount)
{
    int received = 0;
    memset(reply, 0, sizeof reply);
    channel.receiveLines(reply, sizeof reply - 1, &received, lineCount, REPLY_TIMEOUT_MS);
}

// The lines of one checksum block, kept so that the block can be sent again.
struct UuBlock {
    char lines[LINES_PER_CHECKSUM][UU_LINE_CHARS + 1];
    int count = 0;
    unsigned long sum = 0;
};

void sendLine(IspChannel &channel, const char *line, bool drainFirst)
{
    char reply[128];
    if (drainFirst)
        channel.drain();
    channel.send(line);
    receiveReply(channel, reply, 1);  // the echo; a garbled line shows in the checksum
}

// The echoes of lines sent back to back, one line each; a garbled line shows in the checksum.
void readEchoes(IspChannel &channel, int lines)
{
    char reply[128];
    for (int i = 0; i < lines; ++i)
        receiveReply(channel, reply, 1);
}

// Sends the block's checksum until the bootloader accepts it; each refusal (RESEND, a garbled
// answer or silence) is followed by the block's lines once more, as the rules say.
int closeBlock(IspChannel &channel, UuBlock &block, int failedCode, const UuDataRules &rules)
{
    char reply[128];
    char checksum[32];
    char accepted[40];
    snprintf(checksum, sizeof checksum, "%lu\r\n", block.sum);
    snprintf(accepted, sizeof accepted, "%lu\r\nOK\r\n", block.sum);
    for (int attempt = 1;; ++attempt) {
        channel.drain();
        channel.send(checksum);
        receiveReply(channel, reply, 2);
        if (replyIsExactly(reply, accepted)) {
            block.count = 0;
            block.sum = 0;
            return JOB_OK;
        }
        if (attempt == CHECKSUM_ATTEMPTS && !rules.resendAfterLastRefusal)
            return failedCode;
        for (int i = 0; i < block.count; ++i)
            sendLine(channel, block.lines[i], rules.drainBeforeResentLines);
        if (attempt == CHECKSUM_ATTEMPTS)
            return failedCode;
    }
}

}  // namespace

int sendUuData(IspChannel &channel, const unsigned char *data, int size, const UuDataRules &rules)
{
    // On a byte stream a block's lines go back to back and their echoes are read before the
    // checksum: one round trip per block instead of one per line, which is what a USB
    // adapter's latency timer charges for. The ROM echoes each character as it takes it, so
    // the echoes end with the last line. A datagram link (the network programmer) answers each
    // line on its own, so there every line waits for its echo; so do the lines of a refused
    // block, which go again the careful way.
    const bool streamed = !channel.shape().replyIsDatagram;
    UuBlock block;
    for (int start = 0; start < size; start += UU_LINE_BYTES) {
        const int count = std::min(UU_LINE_BYTES, size - start);
        for (int i = 0; i < count; ++i)
            block.sum += data[start + i];
        char *line = block.lines[block.count++];
        uuEncodeLine(data + start, count, line);
        if (!streamed) {
            sendLine(channel, line, true);
        } else {
            if (block.count == 1)
                channel.drain();
            channel.send(line);
        }
        const bool full = block.count == LINES_PER_CHECKSUM;
        if (full || start + count == size) {
            if (streamed)
                readEchoes(channel, block.count);
            if (const int rc = closeBlock(channel, block, full ? rules.failedCode : rules.shortBlockFailedCode, rules))
                return rc;
        }
    }
    return JOB_OK;
}

// The LPC8xx ROM echoes W's binary data as it echoes every character while echo is on (the
// default; UM10800 "Write to RAM": the data are sent in binary). The echo is read back in full
// and compared: a free check of the line both ways, and nothing of it is left to be taken for
// the next command's reply.
int sendBinaryData(IspChannel &channel, const unsigned char *data, int size, int failedCode)
{
    channel.sendBlock(reinterpret_cast<const char *>(data), size);
    QByteArray echo(size + 1, 0);
    int got = 0;
    while (got < size) {
        int received = 0;
        channel.receiveBytes(echo.data() + got, size - got + 1, &received, size - got, REPLY_TIMEOUT_MS);
        if (received <= 0)
            break;
        got += received;
    }
    if (got != size || memcmp(echo.constData(), data, size_t(size)) != 0)
        return failedCode;
    return JOB_OK;
}
