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
#include "job/serial_plan.h"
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
std::vector<Span> checkedWords(const ISP_thread &job)
{
    const uint64_t base = job.imageBase;
    if (job.newBoot) {
        return {{base + NewBootHeader::MAGIC_START, base + NewBootHeader::END},
                {base + uint64_t(job.image.size()) - 4, base + uint64_t(job.image.size())}};
    }
    const ImagePlace place = placeOfImage(job.partIndex, job.imageBase, job.image);
    return {{place.bankStart, uint64_t(place.bankStart) + VECTOR_TABLE_BYTES}};
}

void say(const QString &text)
{
    qDebug().noquote() << text;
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
    for (const Span &words : checkedWords(*this)) {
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
    QString why;
    if (!serialStore) {
        serialStore = RecordStore::open(storeLocation, &why);
        if (!serialStore) {
            say(QStringLiteral("serial store: %1").arg(why));
            return ERR_SERIAL_STORE;
        }
    }
    bool left = false;
    if (!serialStore->numbersLeft(plan.sequence(), &left, &why)) {
        say(QStringLiteral("serial store: %1").arg(why));
        return ERR_SERIAL_STORE;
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
    return JOB_OK;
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
            settled = serialStore->commit(sequence, serialNumber, chipPartIdText(*this), chipUidText(*this), &why);
        } else if (flashWritten) {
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
        }
    }
    serialStore.reset();
}
