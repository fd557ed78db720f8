// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/isp_thread.h"

#include "job/clock.h"
#include "job/erase_chip.h"
#include "job/error_codes.h"
#include "job/fast_frames.h"
#include "job/link.h"
#include "job/loader_choice.h"
#include "job/serial_plan.h"
#include "job/stage_requests.h"
#include "loaders/common/fast_protocol.h"
#include "parts/lpc_parts.h"
#include "store/record_store.h"

ISP_thread::ISP_thread(QObject *parent) : QThread(parent) {}

// The window refuses to close while a job runs, but a job can still be waiting for the
// operator's answer when the program is torn down another way: answer Cancel so that it ends
// (releasing the chip) instead of destroying a running thread.
ISP_thread::~ISP_thread()
{
    while (!wait(50))
        cancelAfterQuestion();
}

// ---- the stages on the job's own state: each hands its stage what it needs and keeps what
// the stage says it did.

int ISP_thread::eraseChip()
{
    erasedFlash.clear();
    EraseRequest request;
    request.imageBase = imageBase;
    request.image = image;
    request.partIndex = partIndex;
    request.usedSectorsOnly = eraseUsedOnly;
    request.newBoot = newBoot;
    const auto entry = deviceTable.find(deviceType);
    request.device = entry == deviceTable.end() ? nullptr : &entry->second;
    request.fastSwitch = fastCmd;
    return eraseForImage(channel, request, &erasedFlash);
}

int ISP_thread::downloadLoader()
{
    const LoaderImage *loader = loaderForPart(partIndex);
    if (!loader)
        return ERR_LOADER_UNSUPPORTED;
    const std::vector<unsigned char> bytes = loaderBytesFor(*loader, uint32_t(crystalKHz));
    if (bytes.empty())
        return ERR_LOADER_UNSUPPORTED;
    if (const int rc = raiseRomSpeed())
        return rc;
    return writeAndStartLoader(channel, *loader, bytes);
}

int ISP_thread::romWrite()
{
    const ImageOnPart target{partIndex, imageBase, image};
    if (!romWriteCanStart(target))
        return ERR_FAST_HEADER;  // the check stage refuses these; nothing to write with
    if (const int rc = raiseRomSpeed())
        return rc;
    return romWriteImage(channel, target, [this](int percent) { emit ChangePercent(percent); }, &flashWritten);
}

// Verification alone writes nothing into the chip, not even our loader into its RAM.
int ISP_thread::verifyFlash()
{
    const bool throughLoader =
        programPathForPart(partIndex) == ProgramPath::RamLoader && jobMode != JobMode::VerifyOnly;
    return verifyImage(channel, {partIndex, imageBase, image}, throughLoader, &firstDifference);
}

int ISP_thread::blankCheckFlash()
{
    return blankCheckSectors(channel, partIndex, [this](int percent) { emit ChangePercent(percent); }, &blankSectors);
}

ChipIdentity ISP_thread::chipIdentity() const
{
    ChipIdentity chip;
    chip.newBoot = newBoot;
    chip.partIndex = partIndex;
    chip.deviceType = deviceType;
    chip.uid0 = uid0;
    chip.uid1 = uid1;
    chip.uid2 = uid2;
    chip.selectBank = selectBank;
    return chip;
}

int ISP_thread::checkProgram(bool compareUid)
{
    ImageCheck check;
    check.compareUid = compareUid;
    check.checkVectors = checkVectors;
    check.allowLock = allowLock;
    check.universalImage = universalImage;
    QString question;
    const int code = checkImageForChip(chipIdentity(), check, &image, &imageBase, &imageCrp, &errorDetail, &question);
    if (code == ERR_CHECK_QUESTION)
        emit MessageBoxx(question);
    return code;
}

int ISP_thread::checkLoaderSupport()
{
    if (newBoot)
        return JOB_OK;
    const ProgramPath path = programPathForPart(partIndex);
    if (path == ProgramPath::None)
        return ERR_LOADER_UNSUPPORTED;
    // The loader runs only after the erase; its own check of the crystal would come too late.
    const LoaderImage *loader = loaderForPart(partIndex);
    if (path == ProgramPath::RamLoader
        && !loader->servesCrystal(lpcPartTable[partIndex].partId, uint32_t(crystalKHz)))
        return ERR_DETECT_OSC;
    return JOB_OK;
}

int ISP_thread::readChipFlash()
{
    const LoaderImage *loader = programPathForPart(partIndex) == ProgramPath::RamLoader ? loaderForPart(partIndex)
                                                                                        : nullptr;
    LoaderStart startLoader;
    if (loader && loader->servesRead) {
        // The loader set up for reading: the fast speed, framed mode.
        startLoader = [this](FrameInfo *frames, qint32 *baud) {
            constexpr int SETTLE_MS = 10;
            if (const int code = downloadLoader())
                return code;
            if (channel.shape().speedIsOurs)
                setLinkSpeed(qint32(FAST_START_BAUD));
            channel.clock().sleep(SETTLE_MS);
            drainInput();
            fastBaudInUse = negotiateFastSpeed();
            *baud = fastBaudInUse;
            *frames = askFrameInfo(channel);
            return frames->bytes > 0 ? int(JOB_OK) : int(ERR_READ_FAILED);
        };
    }
    return readFlash(channel, {partIndex, readStart, readLength}, startLoader,
                     [this](int percent) { emit ChangePercent(percent); }, &readPieces, &readThroughLoader);
}
