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
#include "job/isp_thread.h"
#include "job/loader_choice.h"
#include "job/rom_read.h"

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
int writePiece(ISP_thread &job, const FamilyTraits &traits, const RomWriteBuffer &buffer, const Piece &piece)
{
    // Each command after a drain: nothing an earlier answer left over is taken for its reply.
    job.channel.drain();
    if (!ispWriteToRam(job.channel, buffer.address, buffer.copySize).ok())
        return ERR_ISP_WRITE;
    const auto *data = reinterpret_cast<const unsigned char *>(piece.bytes.constData());
    const int rc = traits.dataPhase == ISP_DATA_BINARY
                       ? sendBinaryData(job.channel, data, buffer.copySize, ERR_ISP_WRITE)
                       : sendUuData(job.channel, data, buffer.copySize, ROM_WRITE_LINES);
    if (rc != 0)
        return rc;
    job.channel.drain();
    if (!ispPrepare(job.channel, ispSectorsFor(job.partIndex, piece.sector, piece.sector, piece.bank)).ok())
        return ERR_ISP_PREPARE;
    job.flashWritten = true;  // from here on the flash may hold part of this image
    job.channel.drain();
    return ispCopy(job.channel, piece.flashAddress, buffer.address, buffer.copySize).ok() ? JOB_OK : ERR_ISP_WRITE;
}

}  // namespace

int ISP_thread::romWrite()
{
    const FamilyTraits &traits = GetPartTraits(partIndex);
    const RomWriteBuffer buffer = romWriteBufferForPart(partIndex);
    const ImagePlace place = placeOfImage(partIndex, imageBase, image);
    if (buffer.copySize == 0 || !place.inside || image.isEmpty())
        return ERR_FAST_HEADER;  // the check stage refuses these; nothing to write with
    if (const int rc = raiseRomSpeed())
        return rc;

    const int length = image.size();
    const int last = (length - 1) / buffer.copySize * buffer.copySize;
    for (int offset = last; offset >= 0; offset -= buffer.copySize) {
        emit ChangePercent(int(qint64(length - offset) * 100 / length));
        Piece piece;
        piece.flashAddress = imageBase + uint32_t(offset);
        piece.sector = GetPartSectorAt(partIndex, piece.flashAddress - place.bankStart);
        piece.bank = place.bank;
        piece.bytes = image.mid(offset, buffer.copySize);
        piece.bytes.append(QByteArray(buffer.copySize - piece.bytes.size(), PAD_BYTE));
        if (const int rc = writePiece(*this, traits, buffer, piece))
            return rc;
    }
    emit ChangePercent(100);
    return JOB_OK;
}
