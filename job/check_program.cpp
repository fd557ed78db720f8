// The program check: makes the image fit the chip before anything on the chip is erased.
// ROM bootloader: the vector checksum that the boot ROM tests before it starts user code.
// New boot: the image header stamped with the final length and the chip's UID, then a CRC-32.
#include "job/error_codes.h"
#include "job/image_words.h"
#include "job/isp_thread.h"
#include "job/loader_choice.h"

#include "image/stm32_crc32.h"
#include "parts/lpc_parts.h"

namespace {

constexpr int VECTOR_TABLE_BYTES = 32;  // eight exception vectors

// Where the boot ROM expects the checksum word: ARM7 parts check the reserved vector at 0x14,
// Cortex-M parts vector 7 at 0x1C (UM10237, UM10360, UM10503). 0: no rule for this family.
int vectorChecksumSlot(int family)
{
    switch (family) {
    case FAMILY_LPC2XXX:
        return 0x14;
    case FAMILY_LPC43XX:
    case FAMILY_LPC17XX:
    case FAMILY_LPC13XX:
    case FAMILY_LPC11XX:
        return 0x1C;
    default:
        return 0;
    }
}

// The RAM loaders write block offsets from the start of the flash (or of the bank the erase
// chose) and the checksum goes into the image's own vector slot, so the image has to begin
// exactly there.
bool baseIsFlashStart(int partIndex, uint32_t base)
{
    switch (GetPartFamily(partIndex)) {
    case FAMILY_LPC43XX:
        return base == 0x1A000000 || base == 0x1B000000;
    case FAMILY_LPC2XXX:
        // LPC2210/2220 have no flash of their own; their loader writes the NOR flash on
        // external bank 0, which starts at 0x80000000.
        if (GetPartFlashKiB(partIndex) == 0 && base == 0x80000000)
            return true;
        return base == 0;
    default:
        return base == 0;
    }
}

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

int checkRomImage(ISP_thread &job)
{
    if (NewBootHeader::present(job.image))
        return ERR_CHECK_NEEDS_NEW_BOOT;
    const int slot = vectorChecksumSlot(GetPartFamily(job.partIndex));
    if (slot == 0)
        return ERR_CHECK_INTERNAL;
    if (!baseIsFlashStart(job.partIndex, job.imageBase))
        return ERR_CHECK_PLATFORM;
    writeVectorChecksum(job.image, slot);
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
    const uint32_t crc = STM32_CRC32::Calculate(job.image.constData(), uint32_t(length / 4 - 1), 0xFFFFFFFF);
    setImageWord(job.image, length - 4, crc);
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
    const LoaderImage *loader = loaderForPart(partIndex);
    if (!loader)
        return ERR_LOADER_UNSUPPORTED;
    // The loader runs only after the erase; its own check of the crystal would come too late.
    if (!loader->servesCrystal(lpcPartTable[partIndex].partId, crystalKhz))
        return ERR_DETECT_OSC;
    return JOB_OK;
}
