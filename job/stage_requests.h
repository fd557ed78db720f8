// SPDX-License-Identifier: GPL-2.0-or-later
// The stages that write and check the flash, as functions of the channel, the part and their
// own request; each says what it did through its result and its out-parameters. The job
// (isp_thread.h) calls them with its own state; a test can call them on a channel of its own.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "job/device_entry.h"
#include "job/flash_span.h"

class IspChannel;
struct DeviceEntry;
struct LoaderImage;

// Where the image goes: the catalogue row and the bytes at their address.
struct ImageOnPart {
    int partIndex = 0;
    uint32_t base = 0;
    QByteArray image;
};

// ---- rom_write.cpp: the image through the ROM's W, P and C commands, from its end towards its
// start. romWriteCanStart: whether the part has a buffer and the image lies in its flash (the
// check stage refuses the others). progress: percent done; *flashWritten is set just before the
// first copy into the flash.
bool romWriteCanStart(const ImageOnPart &target);
int romWriteImage(IspChannel &channel, const ImageOnPart &target, const std::function<void(int percent)> &progress,
                  bool *flashWritten);

// ---- loader_download.cpp: the RAM loader's bytes (made for the crystal) written into RAM
// with W and started with G.
int writeAndStartLoader(IspChannel &channel, const LoaderImage &loader, const std::vector<unsigned char> &bytes);

// ---- verify_flash.cpp: the flash the image went to read back and compared, through our RAM
// loader's CRC (throughLoader) or the ROM's S or R. 0, ERR_VERIFY_MISMATCH with
// *firstDifference (an address), ERR_VERIFY_NO_ANSWER or ERR_DETECT_PROTECTED.
int verifyImage(IspChannel &channel, const ImageOnPart &target, bool throughLoader, qint64 *firstDifference);

// ---- flash_read.cpp: the ROM's I of every sector of every bank, one row each in bank and
// sector order. 0, ERR_CHECK_READ_RANGE (a part without sectors), ERR_ISP_BLANK_CHECK or
// JOB_CANCELLED.
struct SectorBlank {
    int bank;
    int sector;
    uint32_t address;       // the sector's first byte
    bool blank;
    uint32_t firstAddress;  // not blank: the first non-blank word's address
    uint32_t firstWord;     // and its contents, as the ROM answers them
};
int blankCheckSectors(IspChannel &channel, int partIndex, const std::function<void(int percent)> &progress,
                      std::vector<SectorBlank> *sectors);

// ---- check_program.cpp: the image made to fit the chip before anything is erased.
// What detection learnt of the chip that the stages need.
struct ChipIdentity {
    bool newBoot = false;      // the new boot answered, not the NXP ROM bootloader
    int partIndex = 0;         // ROM bootloader: the catalogue row
    uint32_t deviceType = 0;   // new boot: its device type, its UID words and its bank flag
    uint32_t uid0 = 0, uid1 = 0, uid2 = 0;
    bool selectBank = false;
};
// ---- detect_chip.cpp: the boot program found with "?" probes and the chip identified: the
// ROM bootloader's sync, crystal, K and J (and N for the records), or the new boot's
// WhoAreYou, UID and K. The code read protection is the job's next question, not this one's.
struct DetectRequest {
    int syncAttempts = 0;        // probes before giving up, unless detectTimeoutS is set
    int detectTimeoutS = 0;
    bool universalImage = false;
    int crystalKHz = 0;
    QStringList expectedParts;   // empty: any chip
    const DeviceTable *deviceTable = nullptr;
};
struct DetectEvents {
    std::function<void(uint32_t version)> bootVersion;
    std::function<void(const QString &description)> device;
};
// Filled as detection goes, so a failure still shows what was learnt.
struct DetectedChip {
    ChipIdentity identity;
    bool fastCmd = false;
    bool checkMark = false;
    bool readBootVersion = false;
    QString whoAreYouReply;
    QString romSerialNumber;
    QString foundName;  // ERR_DETECT_NOT_EXPECTED: the chip that answered
};
int identifyChip(IspChannel &channel, const DetectRequest &request, const DetectEvents &events, DetectedChip *chip);
void parseWhoAreYouReply(char *reply, uint32_t *deviceType);
bool parseUidReply(char *reply, uint32_t *uid0, uint32_t *uid1, uint32_t *uid2);

struct ImageCheck {
    bool compareUid = false;      // new boot: ask before a chip with another ID is programmed
    bool checkVectors = false;    // the image's first words held against the part
    bool allowLock = false;       // an image that shuts ISP for good may be written
    bool universalImage = false;  // the image takes the chip's device type
};
// ROM bootloader: the vector checksum written (or the image aligned down to a block), after the
// checks of the vectors and the image's code read protection (*imageCrp: its level). New boot:
// the platform word checked and the header stamped. *errorDetail: what the code alone cannot
// say; ERR_CHECK_QUESTION with *question: the text the operator answers.
int checkImageForChip(const ChipIdentity &chip, const ImageCheck &check, QByteArray *image, uint32_t *imageBase,
                      int *imageCrp, QString *errorDetail, QString *question);

// ---- flash_read.cpp: the flash read out, one piece per bank: every bank whole (length 0) or
// the range asked for. startLoader set: our RAM loader reads (the function brings it up and
// gives its frame size and speed); otherwise the ROM's R, which cannot show the bytes under
// its boot window, so those are left out. *throughLoader: whether the loader read.
struct FlashPiece {
    uint32_t address;
    QByteArray bytes;
};
struct FlashRange {
    int partIndex = 0;
    uint32_t start = 0;
    uint32_t length = 0;
};
struct FrameInfo;
using LoaderStart = std::function<int(FrameInfo *frames, qint32 *baud)>;
int readFlash(IspChannel &channel, const FlashRange &range, const LoaderStart &startLoader,
              const std::function<void(int percent)> &progress, std::vector<FlashPiece> *pieces, bool *throughLoader);

// ---- fast_speed.cpp: the speed the loader and the line run the blocks at, agreed with our RAM
// loader from the speed asked for down the ladder; 115200 when nothing faster works, over the
// network programmer and with the new boot.
qint32 negotiateFastSpeed(IspChannel &channel, qint32 wanted, bool newBoot);

// ---- fast_download.cpp: the image's blocks to our RAM loader or the new boot, from its end
// towards offset 0; fastEnd sends FAST_END, after which the chip restarts into its program.
struct FastDownloadRequest {
    ChipIdentity chip;
    const DeviceEntry *device = nullptr;  // new boot: its entry, which names its banks
    uint32_t imageBase = 0;
    QByteArray image;
    std::vector<FlashSpan> erasedFlash;   // what this job's erase left blank
    bool checkMark = false;               // refuse a chip never marked as tested
    qint32 wantedBaud = 0;                // the speed asked for
};
// Filled as the download goes, so a failure still says what happened.
struct FastDownloadResult {
    qint32 baudInUse = 0;
    int compressedBlocks = 0;
    bool flashWritten = false;  // a block may have reached the flash
};
int fastSendImage(IspChannel &channel, const FastDownloadRequest &request,
                  const std::function<void(int percent)> &progress, FastDownloadResult *result);
void fastEnd(IspChannel &channel);
