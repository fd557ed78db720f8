// SPDX-License-Identifier: GPL-2.0-or-later
// The program check: makes the image fit the chip before anything on the chip is erased.
// ROM bootloader: the vector checksum that the boot ROM tests before it starts user code.
// New boot: the image header stamped with the final length and the chip's UID, then a CRC-32.
#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/image_start.h"
#include "job/image_words.h"
#include "job/isp_thread.h"
#include "job/loader_choice.h"
#include "job/read_protection.h"

#include "parts/family_traits.h"
#include "parts/flash_map.h"
#include "parts/lpc_parts.h"

namespace {

constexpr int VECTOR_TABLE_BYTES = 32;  // eight exception vectors
constexpr uint32_t ALIGN_UNIT = 4096;   // the fast download's block, and the largest ROM copy

void writeVectorChecksum(QByteArray &image, int slot)
{
    if (image.size() < VECTOR_TABLE_BYTES)
        image.append(QByteArray(VECTOR_TABLE_BYTES - image.size(), char(0xFF)));
    setImageWord(image, slot, 0);
    uint32_t sum = 0;
    for (int offset = 0; offset < VECTOR_TABLE_BYTES; offset += 4)
        sum += imageWord(image, offset);
    setImageWord(image, slot, 0u - sum);
}

// Device types 0x40000000..0x400FFFFF carry the chip ID in their platform word.
bool typeCarriesId(uint32_t deviceType)
{
    return (deviceType >> 20) == 0x400;
}

constexpr uint32_t ANY_BANKED_DEVICE = 0x80001000;
constexpr uint32_t PLATFORM_MASK = 0xFFFFE000;  // bits 13 to 31
constexpr uint32_t NO_OLD_ID = 31;

// An image that does not start on a block boundary is extended downwards with erased flash to
// the boundary (never below the start of its sector, which the erase clears with it), so the
// blocks and copies of the download land on the boundaries the flash takes.
void alignImageStart(ISP_thread &job, const ImagePlace &place)
{
    const uint32_t sectorStart = GetPartSectorOffset(job.partIndex, place.firstSector);
    uint32_t alignedOffset = place.offset / ALIGN_UNIT * ALIGN_UNIT;
    if (alignedOffset < sectorStart)
        alignedOffset = sectorStart;
    const uint32_t pad = place.offset - alignedOffset;
    if (pad == 0)
        return;
    job.image.prepend(QByteArray(int(pad), char(0xFF)));
    job.imageBase -= pad;
}

// The ROM bootloader's checks: a plain image, a family the stages know, and an image that lies
// wholly in the part's flash (refused here, before anything is erased). Only an image at the
// start of the flash (or bank) gets the vector checksum: elsewhere that word belongs to the code
// at the flash start, which stays.
int checkRomImage(ISP_thread &job)
{
    if (NewBootHeader::present(job.image))
        return ERR_CHECK_NEEDS_NEW_BOOT;
    const int slot = GetPartTraits(job.partIndex).vectorChecksumSlot;
    if (slot == 0)
        return ERR_CHECK_INTERNAL;
    if (programPathForPart(job.partIndex) == ProgramPath::None)
        return JOB_OK;  // refused next with 0x4000, whatever the image
    const ImagePlace place = placeOfImage(job.partIndex, job.imageBase, job.image);
    if (!place.inside)
        return ERR_CHECK_OUTSIDE_FLASH;
    uint32_t badWord = 0;
    if (job.checkVectors) {
        if (const int code = checkImageStart(job.partIndex, job.image, place, &badWord)) {
            job.errorDetail = code == ERR_CHECK_STACK_OUTSIDE_RAM
                                  ? ISP_thread::tr("栈指针0x%1").arg(badWord, 8, 16, QLatin1Char('0'))
                              : code == ERR_CHECK_RESET_VECTOR
                                  ? ISP_thread::tr("复位向量0x%1").arg(badWord, 8, 16, QLatin1Char('0'))
                                  : ISP_thread::tr("第一个字0x%1").arg(badWord, 8, 16, QLatin1Char('0'));
            return code;
        }
    }
    if (const int code = checkImageProtection(job.partIndex, job.image, place, job.allowLock, &job.imageCrp))
        return code;
    if (place.atFlashStart())
        writeVectorChecksum(job.image, slot);
    else
        alignImageStart(job, place);
    return JOB_OK;
}

// Does the image's platform word fit the chip? May put the device type into a universal image.
// 0x5004 after the operator has been asked about a chip that carries another ID.
int checkPlatform(ISP_thread &job)
{
    using namespace NewBootHeader;
    const uint32_t platform = imageWord(job.image, PLATFORM_WORD);
    if (typeCarriesId(job.deviceType)) {
        if ((platform ^ job.deviceType) & PLATFORM_MASK)
            return ERR_CHECK_PLATFORM;
        const uint32_t oldId = job.uid0 >> 27;
        const uint32_t imageId = (platform >> 8) & 0x1F;
        if (oldId != NO_OLD_ID && imageId != oldId) {
            emit job.MessageBoxx(ISP_thread::tr("正在烧录的UID与旧ID不一致，是否确认烧录？")
                                 + ISP_thread::tr("旧ID: ") + QString::asprintf("0x%08X", job.uid0));
            return ERR_CHECK_QUESTION;
        }
        return JOB_OK;
    }
    if (job.universalImage)
        setImageWord(job.image, PLATFORM_WORD, job.deviceType);
    const bool fits = (platform == ANY_BANKED_DEVICE && job.selectBank) || platform == job.deviceType
                      || job.universalImage;
    return fits ? JOB_OK : ERR_CHECK_PLATFORM;
}

// The header gets the final length and the chip's UID, then the CRC-32 word goes behind the
// whole words of the image, so the CRC covers the stamped fields and the pad bytes.
void stampNewBootImage(ISP_thread &job)
{
    using namespace NewBootHeader;
    const int length = (job.image.size() + 7) & ~3;
    setImageWord(job.image, PROGRAM_LENGTH, uint32_t(length));
    setImageWord(job.image, UID0, job.uid0);
    setImageWord(job.image, UID1, job.uid1);
    setImageWord(job.image, UID2, job.uid2);
    job.image.append(QByteArray(length - job.image.size(), char(0xFF)));  // 0xFF: erased flash
    NewBootHeader::seal(job.image);
}

}  // namespace

int ISP_thread::checkProgram(bool compareUid)
{
    if (!newBoot)
        return checkRomImage(*this);
    if (!NewBootHeader::present(image))
        return ERR_CHECK_NEEDS_ROM_BOOT;
    if (compareUid) {
        if (const int rc = checkPlatform(*this))
            return rc;
    }
    stampNewBootImage(*this);
    return JOB_OK;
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
