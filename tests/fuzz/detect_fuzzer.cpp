// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for everything detection reads from a chip: the probe answer, the ROM
// bootloader's handshake, crystal, K (boot version), J (part ID) and read protection probe (M)
// replies, and the new boot's WhoAreYou, UID and K replies. The input is a chip: detectChip runs against it exactly as
// against a real one, so each parser gets the bytes in the place a chip would put them.
//
// Byte 0 picks the chip's side of the link and the job's state:
//   bit 0: 0 = serial (a byte stream), 1 = network programmer (one datagram per reply)
//   bit 1: the new boot's device entry asks for the boot version (a K after the UID)
//   bit 2: the image is universal
// The rest: the chip's replies in the order the job sends its commands, each a length byte
// and that many bytes. Each command the job sends brings the next reply; the job's clock moves
// on by itself (see ChipClock), so a missing reply costs no real time.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "job/clock.h"
#include "job/error_codes.h"
#include "job/isp_thread.h"
#include "job/link.h"
#include "parts/lpc_parts.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The chip's clock: a reply arrives in no time, and each read that finds nothing takes 5 ms,
// so a time-out passes after a few hundred reads of silence.
class ChipClock : public JobClock {
public:
    uint32_t ticks() override { return now; }
    void sleep(int ms) override { now += uint32_t(ms); }
    void silence() { now += 5; }

private:
    uint32_t now = 0xFFFF0000u;  // crosses the 32-bit wrap on the way
};

class ScriptedChip : public JobLink {
public:
    ScriptedChip(bool datagrams, const uint8_t *data, size_t size, ChipClock &clock)
        : clock(clock), datagrams(datagrams)
    {
        for (size_t at = 0; at < size;) {
            const size_t length = std::min<size_t>(data[at], size - at - 1);
            replies.emplace_back(reinterpret_cast<const char *>(data + at + 1), int(length));
            at += 1 + length;
        }
    }

    LinkShape shape() const override { return datagrams ? kUdpShape : kSerialShape; }
    bool open(QString *) override { return true; }
    void close() override {}
    void drain() override { pending.clear(); }
    void write(const char *data, int length) override
    {
        if (length <= 0)
            return;
        pending = next < replies.size() ? replies[next++] : QByteArray();
        lastCommand = QByteArray(data, length);
        delivered[lastCommand].clear();
    }
    int read(char *buffer, int capacity) override
    {
        if (pending.isEmpty() || capacity <= 0) {
            clock.silence();
            return kNothing;
        }
        const int n = datagrams ? std::min(capacity, int(pending.size())) : 1;
        std::memcpy(buffer, pending.constData(), size_t(n));
        delivered[lastCommand].append(pending.constData(), n);
        // A datagram cut to the buffer loses its rest, as on the socket.
        pending = datagrams ? QByteArray() : pending.mid(n);
        return n;
    }

    // What the job read after it last sent command, up to its first zero byte (as the job's
    // reply buffer reads); null when the command was never sent.
    const char *readAfter(const char *command) const
    {
        const auto found = delivered.find(QByteArray(command));
        return found == delivered.end() ? nullptr : found->second.constData();
    }

private:
    ChipClock &clock;
    bool datagrams;
    QByteArray lastCommand;
    std::map<QByteArray, QByteArray> delivered;
    std::vector<QByteArray> replies;
    size_t next = 0;
    QByteArray pending;
};


constexpr uint32_t kKnownDeviceType = 0x4000A000;

// The value of count hexadecimal digits at text, or false when any of them is not one.
bool hexDigits(const char *text, int count, uint32_t *value)
{
    *value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        *value = *value << 4 | uint32_t(digit);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];

    ISP_thread job;
    auto clock = std::make_shared<ChipClock>();
    auto *chip = new ScriptedChip(mode & 1, data + 1, size - 1, *clock);
    job.channel.attach(std::unique_ptr<JobLink>(chip));
    job.useNet = mode & 1;
    job.channel.setClock(clock);
    job.syncAttempts = 4;
    job.universalImage = mode & 4;
    DeviceEntry entry;
    entry.type = kKnownDeviceType;
    entry.name = "Fuzz";
    entry.flags["boot_version"] = (mode & 2) != 0;
    job.deviceTable.emplace(entry.type, entry);
    job.forgetChip();

    const int code = job.detectChip();

    require(code == JOB_OK || (code >= ERR_DETECT_NO_DEVICE && code <= ERR_DETECT_UNSUPPORTED)
            || code == ERR_DETECT_PROTECTED);
    // Protected only when the ROM refused Compare: the job then ends before anything is erased.
    require((code == ERR_DETECT_PROTECTED) == job.chipProtected);
    require(job.partIndex >= 0 && job.partIndex < LPC_PART_ROWS);
    require(job.whoAreYouReply.size() <= 127);  // from at most 127 bytes
    if (code == JOB_OK && job.newBoot)
        require(job.deviceType == kKnownDeviceType);
    if (!job.newBoot) {
        // Only the new boot's replies may set what the new boot reports.
        require(job.uid0 == 0 && job.uid1 == 0 && job.uid2 == 0 && job.deviceType == 0);
        require(job.whoAreYouReply.isEmpty());
    }

    // The new boot's answers, read independently: WhoAreYou's device type in characters 23 to
    // 30, UID's three words in its first 24 characters. A reply too short for them leaves the
    // values of no chip (never those of an earlier one).
    uint32_t expected = 0;
    if (const char *who = chip->readAfter("WhoAreYou\r\n")) {
        if (std::strlen(who) <= 32)
            require(job.deviceType == 0);
        else if (hexDigits(who + 23, 8, &expected))
            require(job.deviceType == expected);
    }
    if (const char *uid = chip->readAfter("UID\r\n")) {
        uint32_t words[3];
        if (std::strlen(uid) <= 24)
            require(job.uid0 == 0 && job.uid1 == 0 && job.uid2 == 0);
        else if (hexDigits(uid, 8, &words[2]) && hexDigits(uid + 8, 8, &words[1])
                 && hexDigits(uid + 16, 8, &words[0]))
            require(job.uid0 == words[0] && job.uid1 == words[1] && job.uid2 == words[2]);
    }
    job.channel.close();
    return 0;
}
