// SPDX-License-Identifier: GPL-2.0-or-later
#include "job/serial_plan_image.h"

#include "job/error_codes.h"
#include "job/image_words.h"
#include "job/serial_plan.h"
#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

namespace {

constexpr uint32_t VECTOR_TABLE_BYTES = 32;  // the eight vectors the boot ROM adds up

// An address where some family's flash (or second bank) starts: an image there carries the
// vector table the boot ROM checks, whichever of those parts it is for.
bool isFlashStart(uint32_t address)
{
    for (int index = 1; index < LPC_PART_ROWS; ++index) {
        const FamilyTraits &traits = GetPartTraits(index);
        if (address == traits.flashStart || (traits.secondBankStart != 0 && address == traits.secondBankStart))
            return true;
    }
    return false;
}

}  // namespace

int checkSerialPlanAgainstImage(const SerialPlan &plan, const QByteArray &image, uint32_t base, QString *why)
{
    const uint64_t start = plan.address;
    const uint64_t end = start + uint64_t(plan.byteCount());
    const uint64_t imageEnd = uint64_t(base) + uint64_t(image.size());
    if (start < base || end > imageEnd) {
        *why = QStringLiteral("serial number at 0x%1..0x%2 lies outside the image 0x%3..0x%4")
                   .arg(start, 0, 16).arg(end - 1, 0, 16).arg(base, 0, 16).arg(imageEnd - 1, 0, 16);
        return ERR_SERIAL_OUTSIDE_IMAGE;
    }
    struct Span {
        uint64_t start, end;
    };
    Span checked[2] = {{0, 0}, {0, 0}};
    if (NewBootHeader::present(image)) {
        checked[0] = {base + uint64_t(NewBootHeader::MAGIC_START), base + uint64_t(NewBootHeader::END)};
        checked[1] = {imageEnd - 4, imageEnd};
    } else if (isFlashStart(base)) {
        checked[0] = {base, uint64_t(base) + VECTOR_TABLE_BYTES};
    }
    for (const Span &words : checked) {
        if (words.end > words.start && start < words.end && words.start < end) {
            *why = QStringLiteral("serial number at 0x%1 overlaps the checksummed words 0x%2..0x%3")
                       .arg(start, 0, 16).arg(words.start, 0, 16).arg(words.end - 1, 0, 16);
            return ERR_SERIAL_IN_CHECKSUM;
        }
    }
    return JOB_OK;
}
