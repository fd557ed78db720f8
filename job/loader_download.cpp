// SPDX-License-Identifier: GPL-2.0-or-later
// The RAM loader download: the loader for the chip's family is written into RAM with the ISP
// write command (UU-encoded lines with a checksum every 20 lines) and started with go.
#include <cstdio>
#include <cstring>
#include <vector>

#include "job/error_codes.h"
#include "job/isp_reply.h"
#include "job/isp_thread.h"
#include "job/loader_choice.h"
#include "job/uu_encode.h"

namespace {

constexpr int ISP_TIMEOUT_MS = 2000;
constexpr int LINES_PER_CHECKSUM = 20;  // NXP ISP: a checksum after every 20 data lines
constexpr int PAD_UNIT = 4 * UU_LINE_BYTES;  // lines go in groups of four (180 bytes)
constexpr int CHECKSUM_ATTEMPTS = 3;
constexpr unsigned char PAD_BYTE = 0xFF;

// The lines sent since the last accepted checksum, kept so the block can be sent again.
struct LineBlock {
    char lines[LINES_PER_CHECKSUM][UU_LINE_CHARS + 1];
    int count = 0;
    unsigned long sum = 0;
};

void receiveReply(ISP_thread &job, char (&reply)[128], int lineCount)
{
    int received = 0;
    memset(reply, 0, sizeof reply);
    job.receiveLines(reply, sizeof reply - 1, &received, lineCount, ISP_TIMEOUT_MS);
}

// Sends the block's checksum until the bootloader accepts it; each refusal (RESEND, a garbled
// answer or silence) is followed by the block's lines once more, the third one too.
int exchangeChecksum(ISP_thread &job, LineBlock &block, int errorCode)
{
    char reply[128];
    char checksum[32];
    char accepted[40];
    snprintf(checksum, sizeof checksum, "%lu\r\n", block.sum);
    snprintf(accepted, sizeof accepted, "%lu\r\nOK\r\n", block.sum);
    for (int attempt = 1;; ++attempt) {
        job.drainInput();
        job.sendText(checksum);
        receiveReply(job, reply, 2);
        if (replyIsExactly(reply, accepted)) {
            block.count = 0;
            block.sum = 0;
            return JOB_OK;
        }
        for (int i = 0; i < block.count; ++i) {
            job.sendText(block.lines[i]);
            receiveReply(job, reply, 1);
        }
        if (attempt == CHECKSUM_ATTEMPTS)
            return errorCode;
    }
}

}  // namespace

int ISP_thread::downloadLoader()
{
    const LoaderImage *loader = loaderForPart(partIndex);
    if (!loader)
        return ERR_LOADER_UNSUPPORTED;
    const std::vector<unsigned char> bytes = loaderBytesFor(*loader, uint32_t(crystalKHz));
    if (bytes.empty())
        return ERR_LOADER_UNSUPPORTED;
    drainInput();

    const int size = int(bytes.size());
    const int padded = (size + PAD_UNIT - 1) / PAD_UNIT * PAD_UNIT;
    char reply[128];
    char command[64];
    if (!sendIspCommand("U 23130\r\n", reply, sizeof reply, ISP_TIMEOUT_MS))
        return ERR_ISP_UNLOCK;
    snprintf(command, sizeof command, "W %lu %d\r\n", static_cast<unsigned long>(loader->writeAddress), padded);
    if (!sendIspCommand(command, reply, sizeof reply, ISP_TIMEOUT_MS))
        return ERR_ISP_WRITE;

    LineBlock block;
    for (int start = 0; start < padded; start += UU_LINE_BYTES) {
        unsigned char raw[UU_LINE_BYTES];
        for (int i = 0; i < UU_LINE_BYTES; ++i) {
            raw[i] = start + i < size ? bytes[start + i] : PAD_BYTE;
            block.sum += raw[i];
        }
        char *line = block.lines[block.count++];
        uuEncodeLine(raw, UU_LINE_BYTES, line);
        drainInput();
        sendText(line);
        receiveReply(*this, reply, 1);  // the echo; not judged
        if (block.count == LINES_PER_CHECKSUM) {
            if (const int rc = exchangeChecksum(*this, block, ERR_LOADER_CRC))
                return rc;
        }
    }
    if (block.count > 0) {
        if (const int rc = exchangeChecksum(*this, block, ERR_LOADER_CRC_LAST))
            return rc;
    }

    snprintf(command, sizeof command, "G %lu %c\r\n", static_cast<unsigned long>(loader->goAddress),
             loader->thumb ? 'T' : 'A');
    sendText(command);
    receiveReply(*this, reply, 2);  // echo and return code; the loader shows itself in the fast download
    return JOB_OK;
}
