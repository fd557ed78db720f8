// SPDX-License-Identifier: GPL-2.0-or-later
// Chip detection: synchronise with whatever boot program answers the probe, then identify the
// chip through the NXP ROM bootloader's part ID or the new boot's device type.
#include "job/clock.h"
#include "job/error_codes.h"
#include "job/expected_part.h"
#include "job/isp_commands.h"
#include "job/isp_reply.h"
#include "job/isp_thread.h"
#include "job/read_protection.h"
#include "job/stage_requests.h"
#include "parts/family_traits.h"
#include "parts/lpc_parts.h"

#include <QDebug>
#include <QStringList>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kReplySize = 128;  // every reply of detection fits in 127 bytes
constexpr int kProbeTimeoutMs = 20;
const char kRomSync[] = "Synchronized\r\n";
const char kNewBootSync[] = "Synchronized-Brenquil\r\n";

enum class Boot { None, Rom, New };

// The chip may echo the "?" probes back or put out zero bytes while it starts; only what
// follows them counts, and it must be the whole answer.
Boot judgeProbeAnswer(const char *reply, int received)
{
    int start = 0;
    if (received > 0 && (reply[0] == '?' || reply[0] == 0))
        while (start < received && (reply[start] == '?' || reply[start] == 0))
            ++start;
    if (replyIsExactly(reply + start, kRomSync))
        return Boot::Rom;
    if (replyIsExactly(reply + start, kNewBootSync))
        return Boot::New;
    return Boot::None;
}

// The four words of "N" as hexadecimal words joined by '-'; empty unless all four came whole.
QString askSerialNumber(IspChannel &channel)
{
    uint32_t words[4] = {};
    if (!ispReadSerialNumber(channel, words).ok())
        return QString();
    QStringList text;
    for (uint32_t word : words)
        text << QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return text.join(QLatin1Char('-'));
}

}  // namespace

void ISP_thread::forgetChip()
{
    readBootVersion = false;
    fastCmd = false;
    checkMark = false;
    selectBank = false;
    newBoot = false;
    partIndex = 0;
    uid0 = uid1 = uid2 = 0;
    deviceType = 0;
    whoAreYouReply.clear();
    romSerialNumber.clear();
    chipProtected = false;
}

// What to look at when no chip answers at all: nothing on the wire says which it is.
QString ISP_thread::noAnswerHint() const
{
    if (useNet)
        return tr("请检查网络编程器%1的连接、芯片接线和晶振设置(CRYSTAL)").arg(netAddress);
    return tr("请检查接线和[Reset]复位设置、ISP进入引脚、晶振设置(CRYSTAL)以及端口%1").arg(portName);
}

// An answer that took longer than the probe's 20 ms was taken by the next probe's receive, and
// that next probe may be answered too. Its answer must not be read as the reply to the first
// command, so give it time to arrive and throw it away (one datagram per drain on UDP).
static void discardLateProbeAnswers(IspChannel &channel, int probesBefore)
{
    constexpr int kLateAnswerMs = 50;
    channel.sleep(kLateAnswerMs);
    for (int i = 0; i < probesBefore && i < 4; ++i)
        channel.drain();
}

int identifyChip(IspChannel &channel, const DetectRequest &request, const DetectEvents &events, DetectedChip *chip)
{
    char reply[kReplySize];
    int received = 0;

    channel.drain();
    Boot boot = Boot::None;
    const uint32_t probeStart = channel.clock().ticks();
    const uint32_t probeLimitMs = uint32_t(request.detectTimeoutS) * 1000u;
    for (int attempt = 0; boot == Boot::None; ++attempt) {
        const bool outOfTime = request.detectTimeoutS > 0 ? channel.clock().ticks() - probeStart >= probeLimitMs
                                                          : attempt >= request.syncAttempts;
        if (outOfTime)
            return ERR_DETECT_NO_DEVICE;
        channel.send("?");
        memset(reply, 0, sizeof reply);
        channel.receiveLines(reply, kReplySize - 1, &received, 1, kProbeTimeoutMs);
        boot = judgeProbeAnswer(reply, received);
        if (boot != Boot::None && attempt > 0)
            discardLateProbeAnswers(channel, attempt);
    }

    chip->checkMark = !request.universalImage;
    chip->identity.selectBank = false;
    chip->fastCmd = false;
    chip->readBootVersion = true;

    auto exchange = [&](const char *command, int lines) {
        channel.send(command);
        memset(reply, 0, sizeof reply);
        channel.receiveLines(reply, kReplySize - 1, &received, lines, ISP_TIMEOUTS.commandMs);
    };

    if (boot == Boot::Rom) {
        chip->identity.newBoot = false;
        exchange("Synchronized\r\n", 2);
        if (!replyIsExactly(reply, "Synchronized\r\nOK\r\n"))
            return ERR_DETECT_SYNC;
        // The crystal frequency in kHz, which the LPC2xxx ROMs clock their UART from.
        char crystal[24];
        char accepted[32];
        snprintf(crystal, sizeof crystal, "%d\r\n", request.crystalKHz);
        snprintf(accepted, sizeof accepted, "%d\r\nOK\r\n", request.crystalKHz);
        exchange(crystal, 2);
        if (!replyIsExactly(reply, accepted))
            return ERR_DETECT_OSC;
        if (chip->readBootVersion) {
            uint32_t version = 0;
            if (!ispReadBootVersion(channel, &version).echoed())
                return ERR_DETECT_BOOT_VERSION;
            events.bootVersion(version);
        }
        // A refused J leaves the part unknown (ID 0). The LPC18xx/43xx answer a second word, the
        // flash configuration; parts that share the first word (LPC4357 and LPC4353) differ
        // only in it.
        IspPartId id;
        if (!ispReadPartId(channel, &id).echoed())
            return ERR_DETECT_PART_ID;
        const uint32_t partId = id.id;
        const char *description = FindPartByIds(partId, id.hasSecondWord, id.secondWord, chip->identity.partIndex);
        events.device(QString::fromLatin1(description));
        // Before anything else is asked of a chip the bench must not program.
        const char *name = lpcPartTable[chip->identity.partIndex].partName;
        if (!request.expectedParts.isEmpty() &&
            !isExpectedPart(request.expectedParts, name ? QString::fromLatin1(name) : QString(), partId)) {
            chip->foundName = QString::fromLatin1(description);
            return ERR_DETECT_NOT_EXPECTED;
        }
        // For the records only: a chip that does not answer is still programmed.
        if (GetPartTraits(chip->identity.partIndex).hasReadSerialNumber) {
            chip->romSerialNumber = askSerialNumber(channel);
            if (chip->romSerialNumber.isEmpty())
                qDebug() << "the ROM gave no serial number (N)";
        }
        return JOB_OK;
    }

    chip->identity.newBoot = true;
    chip->identity.partIndex = 0;
    chip->readBootVersion = false;

    exchange("WhoAreYou\r\n", 3);
    chip->whoAreYouReply = QString::fromLocal8Bit(reply);
    parseWhoAreYouReply(reply, &chip->identity.deviceType);
    const QString prefix = QString::fromLocal8Bit(reply);
    const auto entry = request.deviceTable->find(chip->identity.deviceType);
    if (entry == request.deviceTable->end()) {
        events.device(prefix + QStringLiteral("-UNKNOWN"));
        return ERR_DETECT_UNSUPPORTED;
    }
    const std::map<std::string, bool> &flags = entry->second.flags;
    const std::pair<const char *, bool *> flagMembers[] = {
        {"select_bank", &chip->identity.selectBank}, {"fast_cmd", &chip->fastCmd},
        {"boot_version", &chip->readBootVersion},    {"check_mark", &chip->checkMark},
        {"new_boot", &chip->identity.newBoot},
    };
    for (const auto &[key, member] : flagMembers) {
        const auto flag = flags.find(key);
        if (flag != flags.end())
            *member = flag->second;
    }
    events.device(prefix + QString::fromUtf8(entry->second.name));
    if (!request.expectedParts.isEmpty()
        && !isExpectedPart(request.expectedParts, QString::fromUtf8(entry->second.name), 0)) {
        chip->foundName = QString::fromUtf8(entry->second.name);
        return ERR_DETECT_NOT_EXPECTED;
    }

    exchange("UID\r\n", 2);
    // The UID goes into the image's header and decides the ID question; a chip whose reply
    // does not carry it is not identified, rather than stamped with a made-up UID.
    if (!parseUidReply(reply, &chip->identity.uid0, &chip->identity.uid1, &chip->identity.uid2))
        return ERR_DETECT_PART_ID;

    if (!chip->readBootVersion)
        return JOB_OK;
    uint32_t version = 0;
    if (!ispReadBootVersion(channel, &version).echoed())
        return ERR_DETECT_BOOT_VERSION;
    events.bootVersion(version);
    return JOB_OK;
}

// The job's detection: what identifyChip found becomes the job's chip, and a chip of the ROM
// bootloader is then asked about its code read protection.
int ISP_thread::detectChip()
{
    DetectRequest request;
    request.syncAttempts = syncAttempts;
    request.detectTimeoutS = detectTimeoutS;
    request.universalImage = universalImage;
    request.crystalKHz = crystalKHz;
    request.expectedParts = expectedParts;
    request.deviceTable = &deviceTable;
    DetectEvents events;
    events.bootVersion = [this](uint32_t version) { emit FindBootVer(version); };
    events.device = [this](const QString &description) { emit FindDevice(description); };
    DetectedChip chip;
    chip.identity = chipIdentity();
    chip.fastCmd = fastCmd;
    chip.checkMark = checkMark;
    chip.readBootVersion = readBootVersion;
    chip.whoAreYouReply = whoAreYouReply;
    chip.romSerialNumber = romSerialNumber;
    const int code = identifyChip(channel, request, events, &chip);
    newBoot = chip.identity.newBoot;
    partIndex = chip.identity.partIndex;
    deviceType = chip.identity.deviceType;
    uid0 = chip.identity.uid0;
    uid1 = chip.identity.uid1;
    uid2 = chip.identity.uid2;
    selectBank = chip.identity.selectBank;
    fastCmd = chip.fastCmd;
    checkMark = chip.checkMark;
    readBootVersion = chip.readBootVersion;
    whoAreYouReply = chip.whoAreYouReply;
    romSerialNumber = chip.romSerialNumber;
    if (code == ERR_DETECT_NO_DEVICE)
        errorDetail = noAnswerHint();
    else if (code == ERR_DETECT_NOT_EXPECTED)
        errorDetail = tr("检测到%1，预期%2").arg(chip.foundName, expectedParts.join(QLatin1Char(',')));
    if (code != JOB_OK || newBoot)
        return code;
    return judgeProtection();
}

// Asks the ROM whether the chip's code read protection is on: 0x2006 for a protected chip
// unless the job may erase it (unlockErase), which the driver then does.
int ISP_thread::judgeProtection()
{
    chipProtected = chipRefusesCompare(channel, partIndex);
    if (!chipProtected)
        return JOB_OK;
    qDebug().noquote() << "chip: code read protection on (CRP1 or CRP2; the ROM refuses Compare)";
    if (unlockErase)
        return JOB_OK;
    qDebug().noquote() << "nothing changed on the chip; UNLOCK_ERASE=1 in [General] of setting.ini (corvane-cli"
                       << "--unlock-erase) erases all of its flash, removing the protection, and programs it";
    return ERR_DETECT_PROTECTED;
}

// The new boot answers "WhoAreYou" with a fixed layout: the text shown to the operator in
// characters 0 to 20, the device type as eight hexadecimal digits in characters 23 to 30.
void parseWhoAreYouReply(char *reply, uint32_t *deviceType)
{
    if (strlen(reply) <= 32)
        return;
    reply[31] = 0;
    *deviceType = readNumberAt(reply, 23, 16);
    reply[21] = 0;
}

// "UID" is answered with the three unique-ID words as 24 hexadecimal digits, most significant
// word first, then the line end. A shorter reply, or one with anything but hexadecimal digits
// there, leaves the words alone.
bool parseUidReply(char *reply, uint32_t *uid0, uint32_t *uid1, uint32_t *uid2)
{
    if (strlen(reply) <= 24)
        return false;
    for (int i = 0; i < 24; ++i)
        if (!isxdigit(static_cast<unsigned char>(reply[i])))
            return false;
    reply[24] = 0;
    *uid0 = readNumberAt(reply, 16, 16);
    reply[16] = 0;
    *uid1 = readNumberAt(reply, 8, 16);
    reply[8] = 0;
    *uid2 = readNumberAt(reply, 0, 16);
    return true;
}

void ISP_thread::parseWhoAreYouReply(char *reply)
{
    ::parseWhoAreYouReply(reply, &deviceType);
}

bool ISP_thread::parseUidReply(char *reply)
{
    return ::parseUidReply(reply, &uid0, &uid1, &uid2);
}
