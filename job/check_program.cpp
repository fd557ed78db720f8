// SPDX-License-Identifier: GPL-2.0-or-later
// The program check: makes the image fit the chip before anything on the chip is erased.
// ROM bootloader: the vector checksum that the boot ROM tests before it starts user code.
// New boot: the image header stamped with the final length and the chip's UID, then a CRC-32.
#include <QCoreApplication>

#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/image_start.h"
#include "job/image_words.h"
#include "job/loader_choice.h"
#include "job/read_protection.h"
#include "job/stage_requests.h"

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
void alignImageStart(int partIndex, QByteArray *image, uint32_t *imageBase, const ImagePlace &place)
{
    const uint32_t sectorStart = GetPartSectorOffset(partIndex, place.firstSector);
    uint32_t alignedOffset = place.offset / ALIGN_UNIT * ALIGN_UNIT;
    if (alignedOffset < sectorStart)
        alignedOffset = sectorStart;
    const uint32_t pad = place.offset - alignedOffset;
    if (pad == 0)
        return;
    image->prepend(QByteArray(int(pad), char(0xFF)));
    *imageBase -= pad;
}

// The ROM bootloader's checks: a plain image, a family the stages know, and an image that lies
// wholly in the part's flash (refused here, before anything is erased). Only an image at the
// start of the flash (or bank) gets the vector checksum: elsewhere that word belongs to the code
// at the flash start, which stays.
int checkRomImage(int partIndex, const ImageCheck &check, QByteArray *image, uint32_t *imageBase, int *imageCrp,
                  QString *errorDetail)
{
    if (NewBootHeader::present(*image))
        return ERR_CHECK_NEEDS_NEW_BOOT;
    const int slot = GetPartTraits(partIndex).vectorChecksumSlot;
    if (slot == 0)
        return ERR_CHECK_INTERNAL;
    if (programPathForPart(partIndex) == ProgramPath::None)
        return JOB_OK;  // refused next with 0x4000, whatever the image
    const ImagePlace place = placeOfImage(partIndex, *imageBase, *image);
    if (!place.inside)
        return ERR_CHECK_OUTSIDE_FLASH;
    uint32_t badWord = 0;
    if (check.checkVectors) {
        if (const int code = checkImageStart(partIndex, *image, place, &badWord)) {
            const char *what = code == ERR_CHECK_STACK_OUTSIDE_RAM ? QT_TRANSLATE_NOOP("ISP_thread", "栈指针0x%1")
                               : code == ERR_CHECK_RESET_VECTOR   ? QT_TRANSLATE_NOOP("ISP_thread", "复位向量0x%1")
                                                                  : QT_TRANSLATE_NOOP("ISP_thread", "第一个字0x%1");
            *errorDetail = QCoreApplication::translate("ISP_thread", what).arg(badWord, 8, 16, QLatin1Char('0'));
            return code;
        }
    }
    if (const int code = checkImageProtection(partIndex, *image, place, check.allowLock, imageCrp))
        return code;
    if (place.atFlashStart())
        writeVectorChecksum(*image, slot);
    else
        alignImageStart(partIndex, image, imageBase, place);
    return JOB_OK;
}

// Does the image's platform word fit the chip? May put the device type into a universal image.
// 0x5004 after the operator has been asked about a chip that carries another ID.
int checkPlatform(const ChipIdentity &chip, const ImageCheck &check, QByteArray *image, QString *question)
{
    using namespace NewBootHeader;
    const uint32_t platform = imageWord(*image, PLATFORM_WORD);
    if (typeCarriesId(chip.deviceType)) {
        if ((platform ^ chip.deviceType) & PLATFORM_MASK)
            return ERR_CHECK_PLATFORM;
        const uint32_t oldId = chip.uid0 >> 27;
        const uint32_t imageId = (platform >> 8) & 0x1F;
        if (oldId != NO_OLD_ID && imageId != oldId) {
            *question = QCoreApplication::translate("ISP_thread", "正在烧录的UID与旧ID不一致，是否确认烧录？")
                        + QCoreApplication::translate("ISP_thread", "旧ID: ") + QString::asprintf("0x%08X", chip.uid0);
            return ERR_CHECK_QUESTION;
        }
        return JOB_OK;
    }
    if (check.universalImage)
        setImageWord(*image, PLATFORM_WORD, chip.deviceType);
    const bool fits = (platform == ANY_BANKED_DEVICE && chip.selectBank) || platform == chip.deviceType
                      || check.universalImage;
    return fits ? JOB_OK : ERR_CHECK_PLATFORM;
}

// The header gets the final length and the chip's UID, then the CRC-32 word goes behind the
// whole words of the image, so the CRC covers the stamped fields and the pad bytes.
void stampNewBootImage(const ChipIdentity &chip, QByteArray *image)
{
    using namespace NewBootHeader;
    const int length = (image->size() + 7) & ~3;
    setImageWord(*image, PROGRAM_LENGTH, uint32_t(length));
    setImageWord(*image, UID0, chip.uid0);
    setImageWord(*image, UID1, chip.uid1);
    setImageWord(*image, UID2, chip.uid2);
    image->append(QByteArray(length - image->size(), char(0xFF)));  // 0xFF: erased flash
    NewBootHeader::seal(*image);
}

}  // namespace

int checkImageForChip(const ChipIdentity &chip, const ImageCheck &check, QByteArray *image, uint32_t *imageBase,
                      int *imageCrp, QString *errorDetail, QString *question)
{
    if (!chip.newBoot)
        return checkRomImage(chip.partIndex, check, image, imageBase, imageCrp, errorDetail);
    if (!NewBootHeader::present(*image))
        return ERR_CHECK_NEEDS_ROM_BOOT;
    if (check.compareUid) {
        if (const int rc = checkPlatform(chip, check, image, question))
            return rc;
    }
    stampNewBootImage(chip, image);
    return JOB_OK;
}
