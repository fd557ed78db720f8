// SPDX-License-Identifier: GPL-2.0-or-later
// Serial numbers in the job: the check before anything is erased, the reservation and the
// patch into this job's own copy of the image, and the settlement at the job's end. The
// store is opened on the job's thread at the check stage and closed when the job ends.
#include <QDebug>

#include "job/bench_identity.h"
#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/image_words.h"
#include "job/isp_thread.h"
#include "job/job_log.h"
#include "job/job_record.h"
#include "job/read_protection.h"
#include "job/serial_plan.h"
#include "parts/family_traits.h"
#include "parts/lpc_parts.h"
#include "parts/read_protection.h"
#include "store/record_store.h"

namespace {

constexpr uint32_t VECTOR_TABLE_BYTES = 32;  // the eight vectors the boot ROM adds up

struct Span {
    uint64_t start;
    uint64_t end;  // one past the last byte
    bool overlaps(const Span &other) const { return start < other.end && other.start < end; }
};

// Words of the prepared image that a checksum covers and the check stage has already set:
// the ROM's vector table at the start of the flash (or bank), or the new boot's header and
// the CRC word behind the image.
std::vector<Span> checkedWords(const ChipIdentity &chip, uint32_t imageBase, const QByteArray &image)
{
    const uint64_t base = imageBase;
    if (chip.newBoot) {
        return {{base + NewBootHeader::MAGIC_START, base + NewBootHeader::END},
                {base + uint64_t(image.size()) - 4, base + uint64_t(image.size())}};
    }
    const ImagePlace place = placeOfImage(chip.partIndex, imageBase, image);
    return {{place.bankStart, uint64_t(place.bankStart) + VECTOR_TABLE_BYTES}};
}

void say(const QString &text)
{
    qDebug().noquote() << text;
}

QString rangeText(const Span &span)
{
    return QStringLiteral("0x%1..0x%2").arg(span.start, 8, 16, QLatin1Char('0')).arg(span.end - 1, 8, 16, QLatin1Char('0'));
}

// The address the firmware reads the number from must suit the form: a C uint32_t or
// uint64_t at its natural alignment (AAPCS), bytes and text anywhere.
uint32_t alignmentOf(const SerialPlan &plan)
{
    switch (plan.format) {
    case SerialPlan::U32_LE:
    case SerialPlan::U32_BE:
        return 4;
    case SerialPlan::U64_LE:
        return 8;
    default:
        return 1;
    }
}

// The CRP word of a ROM-bootloader image, when the number's bytes reach it.
bool numberReachesCrpWord(const ChipIdentity &chip, uint32_t imageBase, const QByteArray &image, const Span &serial,
                          ImagePlace *place)
{
    if (chip.newBoot || chip.partIndex <= 0 || GetPartFlashKiB(chip.partIndex) == 0)
        return false;
    const uint32_t offset = GetPartTraits(chip.partIndex).crpWordOffset;
    if (offset == 0)
        return false;
    *place = placeOfImage(chip.partIndex, imageBase, image);
    const uint64_t word = uint64_t(place->bankStart) + offset;
    return serial.overlaps({word, word + 4});
}

}  // namespace

int ISP_thread::checkSerialPlan()
{
    if (!serialPlanProblem.isEmpty()) {
        say(QStringLiteral("serial plan: %1").arg(serialPlanProblem));
        errorDetail = serialPlanProblem;
        return ERR_SERIAL_PLAN;
    }
    if (!serialPlan)
        return JOB_OK;
    const SerialPlan &plan = *serialPlan;
    const Span serial{plan.address, uint64_t(plan.address) + uint64_t(plan.byteCount())};
    for (const Span &words : checkedWords(chipIdentity(), imageBase, image)) {
        if (serial.overlaps(words)) {
            say(QStringLiteral("serial number at 0x%1 overlaps the checksummed words 0x%2..0x%3")
                    .arg(plan.address, 0, 16).arg(words.start, 0, 16).arg(words.end - 1, 0, 16));
            return ERR_SERIAL_IN_CHECKSUM;
        }
    }
    const Span imageSpan{imageBase, uint64_t(imageBase) + uint64_t(image.size())};
    if (serial.start < imageSpan.start || serial.end > imageSpan.end) {
        say(QStringLiteral("serial number at 0x%1..0x%2 lies outside the image's flash 0x%3..0x%4")
                .arg(serial.start, 0, 16).arg(serial.end - 1, 0, 16)
                .arg(imageSpan.start, 0, 16).arg(imageSpan.end - 1, 0, 16));
        return ERR_SERIAL_OUTSIDE_IMAGE;
    }
    const uint32_t alignment = alignmentOf(plan);
    if (plan.address % alignment != 0) {
        say(QStringLiteral("serial number at %1: a %2-byte number needs an address that is a multiple of %2")
                .arg(rangeText(serial)).arg(alignment));
        return ERR_SERIAL_UNALIGNED;
    }
    // Only the firmware's reserved place (erased flash in its HEX file) takes the number: any
    // other byte is code or data the number would overwrite, and the read-back would not see
    // it, since it compares with the patched image.
    const int offset = int(serial.start - imageSpan.start);
    for (int i = 0; i < plan.byteCount(); ++i) {
        if (quint8(image.at(offset + i)) != 0xFF) {
            say(QStringLiteral("serial number at %1: the image holds 0x%2 at 0x%3, not the 0xFF of a place "
                               "reserved for the number")
                    .arg(rangeText(serial)).arg(quint8(image.at(offset + i)), 2, 16, QLatin1Char('0'))
                    .arg(serial.start + uint64_t(i), 8, 16, QLatin1Char('0')));
            return ERR_SERIAL_NOT_RESERVED;
        }
    }
    // The store stays open from job to job on this job object: a connection (a server process
    // on PostgreSQL) and the schema check cost more than the number itself.
    if (serialStore && (serialStore->location().text() != storeLocation.text() || !serialStore->stillAtLocation()))
        serialStore.reset();
    QString why;
    QString other;
    bool left = false;
    auto ask = [&] {
        if (!serialStore)
            serialStore = RecordStore::open(storeLocation, &why);
        return serialStore && serialStore->overlappingSequence(plan.sequence(), &other, &why)
               && serialStore->numbersLeft(plan.sequence(), &left, &why);
    };
    // A connection kept from an earlier job may have been lost since (the server restarted):
    // nothing is reserved yet, so it is replaced once. A store that is away fails on the fresh
    // one too, and the next job connects afresh.
    const bool kept = serialStore != nullptr;
    if (!ask()) {
        serialStore.reset();
        if (kept)
            say(QStringLiteral("serial store: the connection kept from the last job failed (%1); connecting again").arg(why));
        if (!kept || !ask()) {
            say(QStringLiteral("serial store: %1").arg(why));
            errorDetail = why;  // the store's texts never hold a password
            serialStore.reset();
            return ERR_SERIAL_STORE;
        }
    }
    if (!other.isEmpty()) {
        say(QStringLiteral("serial plan %1..%2: the store's sequence %3 gave out numbers in this range; "
                           "continue that sequence (SEQUENCE, or its FIRST) or choose numbers above it")
                .arg(plan.first).arg(plan.last).arg(other));
        return ERR_SERIAL_OVERLAP;
    }
    if (!left) {
        say(QStringLiteral("serial plan %1: every number is used").arg(plan.sequence().name));
        return ERR_SERIAL_USED_UP;
    }
    return JOB_OK;
}

int ISP_thread::reserveSerialNumber()
{
    if (!serialPlan)
        return JOB_OK;
    if (!serialStore)
        return ERR_SERIAL_STORE;  // the check stage opens it; nothing to reserve from
    const SerialPlan &plan = *serialPlan;
    QString why;
    qint64 number = -1;
    const QString bench = benchName.isEmpty() ? defaultBenchName() : benchName;
    switch (serialStore->reserve(plan.sequence(), bench, currentUserName(), &number, &why)) {
    case RecordStore::Reservation::Failed:
        say(QStringLiteral("serial store: %1").arg(why));
        errorDetail = why;
        serialStore.reset();
        return ERR_SERIAL_STORE;
    case RecordStore::Reservation::UsedUp:
        say(QStringLiteral("serial plan %1: every number is used").arg(plan.sequence().name));
        return ERR_SERIAL_USED_UP;
    case RecordStore::Reservation::Reserved:
        break;
    }
    serialNumber = number;
    serialText = plan.textFor(number);
    serialState = QStringLiteral("reserved");
    const QByteArray bytes = plan.bytesFor(number);
    image.replace(int(plan.address - imageBase), bytes.size(), bytes);
    if (newBoot)
        NewBootHeader::seal(image);  // its CRC covers the number too
    say(QStringLiteral("serial number: %1 at 0x%2").arg(serialText).arg(plan.address, 8, 16, QLatin1Char('0')));
    return checkPatchedImage();
}

// The patched image is checked as any image is: a number that lands on the code read
// protection word reads as a protection level of its own. Refused numbers are voided, so the
// next job takes the next number instead of this one again.
int ISP_thread::checkPatchedImage()
{
    const SerialPlan &plan = *serialPlan;
    const Span serial{plan.address, uint64_t(plan.address) + uint64_t(plan.byteCount())};
    ImagePlace place;
    if (!numberReachesCrpWord(chipIdentity(), imageBase, image, serial, &place))
        return JOB_OK;
    const int before = imageCrp;
    int code = checkImageProtection(partIndex, image, place, allowLock, &imageCrp);
    if (code == 0 && imageCrp != before && imageCrp != CRP_NONE && !allowLock) {
        say(QStringLiteral("serial number %1 at %2 would give the chip code read protection %3; refused")
                .arg(serialText, rangeText(serial), QLatin1String(crpLevelName(CrpLevel(imageCrp)))));
        code = ERR_SERIAL_SETS_CRP;
    }
    if (code != 0) {
        say(QStringLiteral("serial number %1 at %2 is refused and voided").arg(serialText, rangeText(serial)));
        serialRefused = true;
    }
    return code;
}

void ISP_thread::settleSerialNumber(bool succeeded)
{
    if (serialNumber >= 0 && serialStore) {
        const SerialSequence sequence = serialPlan->sequence();
        QString why;
        QString state;
        bool settled;
        if (succeeded) {
            state = QStringLiteral("committed");
            // The number and its job row go in together: no committed number without its
            // record, whatever happens to this process next. The caller completes the row with
            // what only it knows (its count, the text it showed).
            JobLogEntry entry = jobLogEntryFor(*this, newBoot ? whoAreYouReply.trimmed()
                                                              : QString::fromUtf8(DescribePart(partIndex)));
            entry.code = JOB_OK;
            entry.resultText.clear();
            entry.seconds = lastSeconds;
            settled = serialStore->commitWithRecord(sequence, serialNumber, chipPartIdText(*this), chipUidText(*this),
                                                    jobRecordFor(entry, *this), &jobRecordId, &why);
        } else if (flashWritten || serialRefused) {
            state = QStringLiteral("void");
            settled = serialStore->voidNumber(sequence, serialNumber, &why);
        } else {
            state = QStringLiteral("returned");
            settled = serialStore->giveBack(sequence, serialNumber, &why);
        }
        if (settled) {
            serialState = state;
            say(QStringLiteral("serial number %1: %2").arg(serialText, serialState));
        } else {
            // It stays reserved in the store, and a reserved number is never handed out again.
            serialStoreProblem = QStringLiteral("serial number %1 stays reserved, not %2: %3").arg(serialText, state, why);
            say(QStringLiteral("serial store: %1").arg(serialStoreProblem));
            serialStore.reset();  // the next job connects afresh
        }
    }
}
