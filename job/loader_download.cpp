// SPDX-License-Identifier: GPL-2.0-or-later
// The RAM loader download: the loader for the chip's family is written into RAM with the ISP
// write command (UU-encoded lines with a checksum every 20 lines) and started with go.
#include <vector>

#include "job/error_codes.h"
#include "job/isp_channel.h"
#include "job/isp_commands.h"
#include "job/isp_data_phase.h"
#include "job/stage_requests.h"
#include "job/uu_encode.h"
#include "loaders/loader_images.h"

namespace {

constexpr int PAD_UNIT = 4 * UU_LINE_BYTES;  // lines go in groups of four (180 bytes)
constexpr unsigned char PAD_BYTE = 0xFF;

// A refused block's lines go once more after the third refusal too, without draining between
// them; the last block, when shorter than 20 lines, has a code of its own.
constexpr UuDataRules LOADER_LINES = {ERR_LOADER_CRC, ERR_LOADER_CRC_LAST, true, false};

}  // namespace

int writeAndStartLoader(IspChannel &channel, const LoaderImage &loader, const std::vector<unsigned char> &bytes)
{
    channel.drain();
    const int size = int(bytes.size());
    const int padded = (size + PAD_UNIT - 1) / PAD_UNIT * PAD_UNIT;
    if (!ispUnlock(channel).ok())
        return ERR_ISP_UNLOCK;
    if (!ispWriteToRam(channel, loader.writeAddress, padded).ok())
        return ERR_ISP_WRITE;

    std::vector<unsigned char> lines(bytes);
    lines.resize(size_t(padded), PAD_BYTE);
    if (const int rc = sendUuData(channel, lines.data(), padded, LOADER_LINES))
        return rc;

    // Whatever the ROM answers, the loader shows itself in the fast download.
    ispGo(channel, loader.goAddress, loader.thumb);
    return JOB_OK;
}
