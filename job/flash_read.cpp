// SPDX-License-Identifier: GPL-2.0-or-later
// The jobs that leave the flash as it is: reading it out and the ROM's blank check.
// A read goes through our RAM loader where its FAST_READ serves (the flash in CRC-guarded
// blocks at the fast speed), else through the ROM's R in pieces; the ROM cannot show the bytes
// under its boot window (FlashReadback), so those are left out of a read through it.
#include <QDebug>
#include <cstring>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/fast_frames.h"
#include "job/isp_commands.h"
#include "job/isp_channel.h"
#include "job/loader_choice.h"
#include "job/rom_read.h"
#include "job/stage_requests.h"

#include "loaders/common/fast_protocol.h"
#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/flash_readback.h"
#include "parts/lpc_parts.h"

namespace {

constexpr int LOADER_ANSWER_TIMEOUT_MS = 2000;  // the loader acknowledges a bank at once
constexpr int ROM_READ_PIECE = 4096;          // one R command; the progress moves after each

struct BankRange {
    int bank;
    uint32_t bankStart;
    uint32_t offset;  // from the bank start
    uint32_t length;
};

// The ranges to read, one per bank: every bank whole, or the asked range when it lies in one.
bool rangesToRead(const FlashRange &asked, std::vector<BankRange> *ranges)
{
    const FamilyTraits &traits = GetPartTraits(asked.partIndex);
    const uint32_t bankBytes = GetPartBankBytes(asked.partIndex);
    if (bankBytes == 0)
        return false;
    if (asked.length == 0) {
        for (int bank = 0; bank < GetPartBankCount(asked.partIndex); ++bank)
            ranges->push_back({bank, bank == 0 ? traits.flashStart : traits.secondBankStart, 0, bankBytes});
        return true;
    }
    int bank = 0;
    uint32_t bankStart = 0;
    if (!FindFlashBank(asked.partIndex, asked.start, asked.length, &bank, &bankStart))
        return false;
    ranges->push_back({bank, bankStart, asked.start - bankStart, asked.length});
    return true;
}

int selectLoaderBank(IspChannel &channel, int partIndex, int bank)
{
    if (!GetPartTraits(partIndex).bankArgument)
        return JOB_OK;
    const char command = bank == 0 ? FAST_BANK_A : FAST_BANK_B;
    char reply[128] = {};
    int received = 0;
    channel.drain();
    channel.sendBlock(&command, 1);
    channel.receiveBytes(reply, sizeof reply - 1, &received, 1, LOADER_ANSWER_TIMEOUT_MS);
    return received == 1 && reply[0] == FAST_ACK ? JOB_OK : ERR_FAST_BANK;
}

}  // namespace

int readFlash(IspChannel &channel, const FlashRange &asked, const LoaderStart &startLoader,
              const std::function<void(int percent)> &progress, std::vector<FlashPiece> *readPieces,
              bool *throughLoader)
{
    const int partIndex = asked.partIndex;
    readPieces->clear();
    std::vector<BankRange> ranges;
    if (!rangesToRead(asked, &ranges))
        return ERR_CHECK_READ_RANGE;
    uint64_t total = 0;
    for (const BankRange &range : ranges)
        total += range.length;

    const bool readThroughLoader = bool(startLoader);
    *throughLoader = readThroughLoader;
    FrameInfo frames;
    qint32 loaderBaud = 0;
    if (readThroughLoader) {
        if (const int code = startLoader(&frames, &loaderBaud))
            return code;
        qDebug() << "read: through the RAM loader at" << loaderBaud << "baud, blocks of" << frames.bytes;
    }
    const int baud = channel.shape().speedIsOurs && loaderBaud > 0 ? loaderBaud : int(FAST_START_BAUD);
    const uint32_t window = readThroughLoader ? 0 : GetFlashReadback(GetPartFamily(partIndex)).bootWindowBytes;
    uint64_t done = 0;
    for (BankRange range : ranges) {
        if (readThroughLoader) {
            if (const int code = selectLoaderBank(channel, partIndex, range.bank))
                return code;
        } else if (range.bankStart + range.offset < window) {
            const uint32_t skip = qMin(range.length, window - range.bankStart - range.offset);
            qDebug().noquote() << "read: the first" << skip << "bytes show the boot ROM to R while ISP runs;"
                               << "they are left out";
            range.offset += skip;
            range.length -= skip;
            done += skip;
        }
        FlashPiece piece{range.bankStart + range.offset, QByteArray(int(range.length), char(0xFF))};
        if (readThroughLoader) {
            const uint64_t before = done;
            const int code = readFrames(channel, range.offset, piece.bytes.data(), range.length, frames, baud,
                                        [&](uint32_t bytes) {
                                            done = before + bytes;
                                            progress(int(done * 100 / total));
                                        });
            if (code != JOB_OK)
                return code == ERR_FAST_HEADER ? ERR_CHECK_READ_RANGE : code;
            readPieces->push_back(piece);
            continue;
        }
        for (uint32_t at = 0; at < range.length; at += uint32_t(ROM_READ_PIECE)) {
            if (channel.cancelRequested())
                return JOB_CANCELLED;
            const int length = int(qMin<uint32_t>(uint32_t(ROM_READ_PIECE), range.length - at));
            // R counts whole words; a range's ragged end is read with its word and cut.
            const int words = (length + 3) & ~3;
            QByteArray bytes(words, 0);
            if (!romReadFlash(channel, GetPartTraits(partIndex).dataPhase, piece.address + at, words, bytes.data()))
                return ERR_READ_FAILED;
            memcpy(piece.bytes.data() + at, bytes.constData(), size_t(length));
            done += uint64_t(length);
            progress(int(done * 100 / total));
        }
        readPieces->push_back(piece);
    }
    return JOB_OK;
}

int blankCheckSectors(IspChannel &channel, int partIndex, const std::function<void(int percent)> &progress,
                      std::vector<SectorBlank> *blankSectors)
{
    blankSectors->clear();
    const FamilyTraits &traits = GetPartTraits(partIndex);
    const int sectors = GetPartSectorCount(partIndex);
    const int banks = GetPartBankCount(partIndex);
    if (sectors == 0 || banks == 0)
        return ERR_CHECK_READ_RANGE;
    channel.drain();
    for (int bank = 0; bank < banks; ++bank) {
        const uint32_t bankStart = bank == 0 ? traits.flashStart : traits.secondBankStart;
        for (int sector = 0; sector < sectors; ++sector) {
            if (channel.cancelRequested())
                return JOB_CANCELLED;
            IspBlank blank;
            const IspReply reply = ispBlankCheck(channel, ispSectorsFor(partIndex, sector, sector, bank), &blank);
            // UM10360 / UM10139 "Blank check sector(s)": SECTOR_NOT_BLANK (8) is followed by the
            // offset of the first non-blank word and its contents.
            if (reply.status != IspStatus::Code
                || (reply.code != ISP_CMD_SUCCESS && reply.code != ISP_SECTOR_NOT_BLANK))
                return ERR_ISP_BLANK_CHECK;
            const uint32_t address = bankStart + GetPartSectorOffset(partIndex, sector);
            blankSectors->push_back({bank, sector, address, blank.blank, blank.blank ? 0 : address + blank.offset,
                                    blank.word});
            progress(int((bank * sectors + sector + 1) * 100 / (banks * sectors)));
        }
    }
    return JOB_OK;
}
