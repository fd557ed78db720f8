// SPDX-License-Identifier: GPL-2.0-or-later
// The ROM's own write path, for parts that no RAM loader of ours serves: each piece of the image
// goes into a RAM buffer with W (UU lines or binary, as the family's ROM takes it), then P
// prepares its sector and C copies it into the flash. Pieces go from the end of the image
// towards its start, so the piece with the vector table is written last and an interrupted
// write leaves no valid-looking program behind.
#include <QByteArray>

#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/isp_commands.h"
#include "job/isp_data_phase.h"
#include "job/isp_channel.h"
#include "job/loader_choice.h"
#include "job/stage_requests.h"

#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/lpc_parts.h"

namespace {

constexpr char PAD_BYTE = char(0xFF);      // erased flash

struct Piece {
    uint32_t flashAddress;
    int sector;
    int bank;
    QByteArray bytes;  // one copy size, the image's bytes and erased flash behind them
};

// A block's lines go again only while a further checksum attempt follows, each after a drain.
// Data the ROM does not take fail the write command they belong to.
constexpr UuDataRules ROM_WRITE_LINES = {ERR_ISP_WRITE, ERR_ISP_WRITE, false, true};

// W to the buffer, the data phase, P of the piece's sector, C into the flash. A refusal ends
// with the ROM command's own code: W and its data, and C (the copy writes the flash), 0x7001;
// P 0x7002.
int writePiece(IspChannel &channel, int partIndex, const RomWriteBuffer &buffer, const Piece &piece,
               bool *flashWritten)
{
    const FamilyTraits &traits = GetPartTraits(partIndex);
    // Each command after a drain: nothing an earlier answer left over is taken for its reply.
    channel.drain();
    if (!ispWriteToRam(channel, buffer.address, buffer.copySize).ok())
        return ERR_ISP_WRITE;
    const auto *data = reinterpret_cast<const unsigned char *>(piece.bytes.constData());
    const int rc = traits.dataPhase == ISP_DATA_BINARY
                       ? sendBinaryData(channel, data, buffer.copySize, ERR_ISP_WRITE)
                       : sendUuData(channel, data, buffer.copySize, ROM_WRITE_LINES);
    if (rc != 0)
        return rc;
    channel.drain();
    if (!ispPrepare(channel, ispSectorsFor(partIndex, piece.sector, piece.sector, piece.bank)).ok())
        return ERR_ISP_PREPARE;
    *flashWritten = true;  // from here on the flash may hold part of this image
    channel.drain();
    return ispCopy(channel, piece.flashAddress, buffer.address, buffer.copySize).ok() ? JOB_OK : ERR_ISP_WRITE;
}

}  // namespace

bool romWriteCanStart(const ImageOnPart &target)
{
    return romWriteBufferForPart(target.partIndex).copySize != 0
           && placeOfImage(target.partIndex, target.base, target.image).inside && !target.image.isEmpty();
}

int romWriteImage(IspChannel &channel, const ImageOnPart &target, const std::function<void(int percent)> &progress,
                  bool *flashWritten)
{
    const int part = target.partIndex;
    const QByteArray &image = target.image;
    const RomWriteBuffer buffer = romWriteBufferForPart(part);
    const ImagePlace place = placeOfImage(part, target.base, image);
    if (!romWriteCanStart(target))
        return ERR_FAST_HEADER;
    const int length = image.size();
    const int last = (length - 1) / buffer.copySize * buffer.copySize;
    for (int offset = last; offset >= 0; offset -= buffer.copySize) {
        progress(int(qint64(length - offset) * 100 / length));
        Piece piece;
        piece.flashAddress = target.base + uint32_t(offset);
        piece.sector = GetPartSectorAt(part, piece.flashAddress - place.bankStart);
        piece.bank = place.bank;
        piece.bytes = image.mid(offset, buffer.copySize);
        piece.bytes.append(QByteArray(buffer.copySize - piece.bytes.size(), PAD_BYTE));
        if (const int rc = writePiece(channel, part, buffer, piece, flashWritten))
            return rc;
    }
    progress(100);
    return JOB_OK;
}
