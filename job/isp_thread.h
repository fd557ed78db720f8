// SPDX-License-Identifier: GPL-2.0-or-later
// The programming job: one object for the life of the program that programs one chip each
// time it is started. Its stages run on the job's own worker thread and report to the window
// only through the nine signals below.
#pragma once
#include <QByteArray>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/image_file.h"
#include "job/device_entry.h"
#include "job/flash_span.h"
#include "job/isp_channel.h"
#include "job/reset_wiring.h"
#include "job/stage_requests.h"
#include "store/store_location.h"

struct cJSON;
struct SerialPlan;
class RecordStore;
class CHexBin;

// A HEX file converted once for several jobs that program the same image at the same time
// (the command line's gang): each job takes these bytes instead of converting the file itself,
// and nobody writes them after the conversion.
struct ConvertedHex {
    int code = 0;  // the conversion's result: 0, or a code of the HEX file group
    QByteArray bytes;
    uint32_t base = 0;
    // The file's bytes as read for this conversion (the log names these, not what the file
    // holds when the job ends): CRC-32 in eight hexadecimal digits, and the size; -1 unread.
    QString fileCrc32;
    qint64 fileSize = -1;
    int overlapEarlierLine = 0;  // after ERR_HEX_OVERLAP: the two records' lines (0: unknown)
    int overlapLaterLine = 0;
};
// Reads the firmware file once (any kind image/image_file.h takes; raw: where a raw binary
// goes) and converts those bytes. stop: asked while an Intel HEX file is converted; true ends
// the conversion with JOB_CANCELLED.
ConvertedHex readAndConvertHex(const QString &path, const RawAddress &raw = {},
                               const std::function<bool()> &stop = {});
std::shared_ptr<const ConvertedHex> convertHexFile(const QString &path, const RawAddress &raw = {},
                                                   const std::function<bool()> &stop = {});

class ISP_thread : public QThread {
    Q_OBJECT
public:
    // Crystals the LPC parts run their oscillator with (UM: 1 to 25 MHz; 50 MHz leaves room).
    static constexpr int DEFAULT_CRYSTAL_KHZ = 12000;
    static constexpr int MIN_CRYSTAL_KHZ = 1000;
    static constexpr int MAX_CRYSTAL_KHZ = 50000;

    explicit ISP_thread(QObject *parent = nullptr);
    ~ISP_thread() override;

    // ---- set-up, called on the window's thread before start() (job_driver.cpp).
    // Both refuse (return false, change nothing) while a job runs.
    bool setupSerialJob(const QString &portName, int baudRate, const QString &filePath);
    bool setupNetJob(const QString &netAddress, quint16 netPort, const QString &filePath);
    // The operator's answer to the check stage's question. Each only records the answer and
    // wakes the waiting job, which goes on (OK) or ends at the check stage (Cancel) on its
    // own worker thread. Calls while no job waits for an answer are ignored.
    void continueAfterConfirm();
    void cancelAfterQuestion();
    // Asks the running job to stop; safe from any thread. The job stops at its next exchange
    // with the chip (a receive that waits returns within CANCEL_POLL_MS, a question waiting
    // for its answer is given up), closes the link with the release sequence and ends as
    // cancelled: lastResult JOB_CANCELLED, no error box. A job that has already done its
    // last exchange ends as it would have. The set-up operations clear the request.
    void requestCancel() { channel.requestCancel(); }
    bool cancelRequested() const { return channel.cancelRequested(); }
    static constexpr int CANCEL_POLL_MS = IspChannel::CANCEL_POLL_MS;

    QString errorText(int code) const;  // error_text.cpp
    // The code's text and, where the job knows more (which lines, which key, why the port
    // would not open), errorDetail behind it: what the operator is shown for a failure, and
    // what the job log and the records keep. A code without a text takes whenNoText.
    QString failureText(int code, const QString &whenNoText = QString()) const;
    // How long detection probes for a chip before it gives up (DETECT_TIMEOUT_S,
    // --detect-timeout); 0 keeps the probe loop's own count.
    static constexpr int MAX_DETECT_TIMEOUT_S = 3600;

    // ---- link (link.cpp): the link the set-up names, opened into the channel and closed;
    // the rest are the channel's operations.
    int openLink();
    int closeLink();
    // The one reset of the chip: false restarts it into its ROM bootloader (ISP), true into its
    // application, on the serial link by the bench's wiring (resetWiring); in manual mode it
    // asks the operator (ResetRequest) and touches no line. Nothing over the network.
    void resetTarget(bool leaveBoot);
    int drainInput();
    int sendText(const char *text);
    int sendBlock(const char *data, int length);
    int receiveLines(char *buffer, int capacity, int *received, int lineCount, int timeoutMs);
    int receiveBytes(char *buffer, int capacity, int *received, int byteCount, int timeoutMs);
    void setLinkSpeed(qint32 baud);
    void sleepMs(int ms);  // a pause of a stage, on the link's clock

    // ---- detection and device database (detect_chip.cpp, device_database.cpp)
    int detectChip();
    void loadDeviceDatabase();
    int importDevices(const cJSON *document);
    void parseWhoAreYouReply(char *reply);
    bool parseUidReply(char *reply);  // false: the reply carries no UID
    int judgeProtection();  // the ROM asked whether the chip's code read protection is on
    ChipIdentity chipIdentity() const;  // what detection learnt, as the stages take it
    // Clears everything detection learns from a chip, so nothing of the last chip survives
    // into a job whose replies come short or not at all.
    void forgetChip();
    QString noAnswerHint() const;  // errorDetail for ERR_DETECT_NO_DEVICE

    // ---- stages. Most are thin members (isp_thread.cpp) around the functions of
    // stage_requests.h and erase_chip.h, which take the channel, the chip and their own request;
    // the fast download is fast_download.cpp's.
    int checkProgram(bool compareUid);
    // 0; 0x4000 when no path can program the detected part; 0x2002 when its RAM loader cannot
    // run on crystalKHz. Runs before the erase, so a refused chip keeps its program.
    int checkLoaderSupport();
    int eraseChip();
    int downloadLoader();
    int fastDownload();     // the image's blocks, then FAST_END
    int fastSendImage();    // the blocks alone: the loader (or new boot) goes on serving
    void fastEnd();         // FAST_END: the chip restarts into its new program
    // 0, ERR_VERIFY_MISMATCH (firstDifference set) or ERR_VERIFY_NO_ANSWER.
    // Through our RAM loader (before FAST_END) or the ROM that wrote the image.
    int verifyFlash();
    int romWrite();  // the image through the ROM's W, P and C commands
    // job_driver.cpp: the ROM at the fastest speed it takes and the line carries, before the
    // loader or the image goes in; 0, or the code of a failed restart and detection.
    int raiseRomSpeed();
    // The jobs that change nothing in the flash (jobMode). readChipFlash reads
    // readRanges (all of the flash when empty) into readPieces, through our RAM loader where
    // it reads, else the ROM's R; blankCheckFlash asks the ROM's I of every sector.
    int readChipFlash();
    int blankCheckFlash();
    qint32 negotiateFastSpeed();  // fast_speed.cpp: the speed both ends run the blocks at
    static uint16_t crc16(const uint8_t *data, uint16_t length);
    // FASTBAUD's default: the speed the fast download starts at (FAST_START_BAUD in
    // loaders/common/fast_protocol.h), so no other is asked for.
    static constexpr qint32 DEFAULT_FAST_BAUD = 115200;
    static constexpr qint32 MIN_FAST_BAUD = 1200;     // the loaders' divisor search covers
    static constexpr qint32 MAX_FAST_BAUD = 4000000;  // these speeds

    // ---- serial numbers (serial_number.cpp). With a plan the check stage refuses a number
    // the image cannot take (or the store cannot give), the number is reserved just before
    // the erase and written into this job's copy of the image, and the job's end commits it,
    // gives it back (nothing written yet) or voids it (it may be in the chip).
    int checkSerialPlan();
    int reserveSerialNumber();
    int checkPatchedImage();
    void settleSerialNumber(bool succeeded);
    // The speed asked of our RAM loaders (serial only). Refused while a job runs.
    bool setFastBaud(qint32 baud);

signals:
    void ChangePercent(int percent);
    void EnableControl(bool enable);
    void FindDevice(QString dev);
    void FindMessage(QString msg);
    void FindBootVer(uint ver);
    void UpdateTime(uint t);
    void DialogMessage(QString msg);
    void ProgramFinished(bool fail);
    void MessageBoxx(QString msg);
    // Manual reset wiring: the operator is asked to hold ISP and press reset; detection then
    // probes until the chip answers or its probes run out.
    void ResetRequest(QString msg);

protected:
    void run() override;

public:
    // ---- job state. The window's thread writes the link settings and the file path only
    // through the set-up operations before start(); from then until run() returns only the
    // worker touches any of it.
    // The link (opened by openLink on the thread that uses it), the job's clock (the link's
    // ticks and sleeps and the job's time), the cancel request and the trace hooks (the
    // command line's --trace, tests).
    IspChannel channel;
    // Makes the serial link openLink opens (tests put in a port of their own); empty: a
    // SerialLink on the named device.
    std::function<std::unique_ptr<JobLink>(const QString &device, int baud)> serialLinkMaker;
    int baudRate = 0;
    QString portName;
    QString filePath;
    std::shared_ptr<const ConvertedHex> convertedHex;  // when set, used instead of filePath
    RawAddress rawAddress;  // where a raw binary file goes (BINADDRESS, --address)
    QString netAddress;
    quint16 netPort = 48;
    bool useNet = false;
    int syncAttempts = 5000;
    // The crystal on the chip's board in kHz: named in the synchronisation line, and the clock
    // the RAM loaders compute their PLL and UART divisors from (setting CRYSTAL, --crystal-khz).
    int crystalKHz = DEFAULT_CRYSTAL_KHZ;
    qint32 fastBaud = DEFAULT_FAST_BAUD;
    qint32 fastBaudInUse = 0;  // the last fast download's speed; 0 before one has started
    qint32 romBaudInUse = 0;   // the ROM's speed after "B"; 0 while it runs at the sync speed
    int compressedBlocks = 0;  // blocks the last fast download sent LZ4-compressed
    // Whole-image verification after the write (setting VERIFY, --no-verify); the new boot
    // checks its image itself and is not verified here.
    bool verifyAfterWrite = true;
    // What a run of the job does. Program: convert, erase, write (and verify). VerifyOnly:
    // the image's conversion and check, then the verification alone, through the ROM (no
    // RAM loader is written). BlankCheck and ReadFlash take no image. None of the last three
    // erases or writes the flash; a read-protected chip ends them with 0x2006.
    enum class JobMode { Program, VerifyOnly, BlankCheck, ReadFlash };
    JobMode jobMode = JobMode::Program;
    // ReadFlash: the range to read (length 0: every bank of the flash whole), and what was
    // read, one piece per bank. Under the ROM's boot window (FlashReadback) the ROM shows
    // itself, not the flash: a read through the ROM leaves those bytes out of its piece.
    uint32_t readStart = 0;
    uint32_t readLength = 0;
    using FlashPiece = ::FlashPiece;
    std::vector<FlashPiece> readPieces;
    bool readThroughLoader = false;  // the last read went through our RAM loader
    // BlankCheck: one row per sector, in bank and sector order.
    using SectorBlank = ::SectorBlank;
    std::vector<SectorBlank> blankSectors;
    ResetWiring resetWiring;  // how DTR/RTS reach the chip ([Reset], --reset-*)
    qint64 firstDifference = -1;  // the last verification's first differing address; -1: none
    // Code read protection (read_protection.h). allowLock: write an image whose CRP3 or NO_ISP
    // word shuts the chip's ISP entry for good (ALLOW_LOCK, --allow-lock). unlockErase: erase
    // a protected chip completely and program it (UNLOCK_ERASE, --unlock-erase).
    bool allowLock = false;
    bool unlockErase = false;
    int imageCrp = -1;           // the image's CrpLevel as the check stage read it; -1: not read
    bool chipProtected = false;  // detection found the chip's code read protection on
    // ERASE=used (--erase used): the ROM bootloader's erase clears only the sectors the image
    // covers, also for an image at the flash start; otherwise that whole flash (bank).
    bool eraseUsedOnly = false;
    // Hold the image's first words against the detected part (core, stack pointer, reset
    // vector) before the erase. The window and corvane-cli turn it on unless the operator says
    // otherwise (CHECK_VECTORS=0, --no-vector-check: special images, such as one that starts
    // from RAM); a job set up by other code programs what it is given.
    bool checkVectors = false;
    // EXPECT_PART / --expect-part: the parts this bench may program (catalogue names such as
    // LPC1769 or 1769, part IDs such as 0x26113F37, a trailing * for a family: LPC176*). Empty:
    // any part. Another part ends the job at detection with ERR_DETECT_NOT_EXPECTED.
    QStringList expectedParts;
    // Seconds detection probes before it gives up; 0: the probe loop's own count.
    int detectTimeoutS = 0;
    bool readBootVersion = false;
    bool fastCmd = false;
    bool checkMark = false;
    bool selectBank = false;
    bool universalImage = false;
    bool newBoot = false;
    int partIndex = 0;
    uint32_t uid0 = 0, uid1 = 0, uid2 = 0;
    uint32_t deviceType = 0;
    QByteArray image;
    uint32_t imageBase = 0;
    QString whoAreYouReply;
    // Flash the erase stage of this job left blank, as absolute address ranges; the fast
    // download sends no all-0xFF block into them. Cleared when the erase stage starts.
    using FlashSpan = ::FlashSpan;
    std::vector<FlashSpan> erasedFlash;
    DeviceTable deviceTable;
    QString deviceDatabasePath = QStringLiteral("./corvane.json");
    // The image was read back and matched after the write (the success text says so).
    bool imageVerified = false;
    // The code the last job ended with (0 on success), set before its ending's signals; the
    // window needs only the text, a script wants the code.
    int lastResult = 0;
    // What the last failure's code alone cannot say; empty when there is nothing more.
    QString errorDetail;
    double lastSeconds = 0;  // the last job's time, as UpdateTime counts it but to the ms
    // The serial device the last openLink could not open for lack of rights; empty otherwise.
    QString deniedSerialDevice;
    // The ROM's answer to "N" (read device serial number) as four hexadecimal words, where the
    // family has the command; empty otherwise.
    QString romSerialNumber;
    // The HEX file as this job read and converted it (CRC-32 text, size; -1: not read).
    QString hexCrc32;
    qint64 hexSize = -1;
    // Set by the download stages just before their first write into the flash.
    bool flashWritten = false;

    // Serial numbers. Set before start(): the plan (null: the job needs no store), or why the
    // operator's plan could not be read (the check stage refuses the job with 0x9004).
    std::shared_ptr<const SerialPlan> serialPlan;
    QString serialPlanProblem;
    StoreLocation storeLocation;  // where the numbers are kept
    QString benchName;            // goes with each number into the store
    // The last job's number: -1 when it had none; its text as written into the chip; and
    // "committed", "returned" or "void" after the job's end.
    qint64 serialNumber = -1;
    QString serialText;
    QString serialState;
    // What went wrong with the store after the number was reserved; the job's result stands.
    QString serialStoreProblem;
    // The reserved number itself was refused (it would protect the chip): voided, never given
    // back, so the next job takes a fresh one.
    bool serialRefused = false;
    // The job row written with the number's commit (the caller completes it); -1: none.
    qint64 jobRecordId = -1;

private:
    int runStages();                 // job_driver.cpp
    int continueAfterAnswer();       // the rest of a job whose check stage asked a question
    int checkStage(bool compareUid); // program check and loader support, with their messages
    int finishAfterCheck();          // erase and download, shared by both passes
    int programChip();               // erase, download and verify
    int protectionFoundLate(int code);  // a stage's code, or 0x2006 when the ROM refused with 19
    int openAndDetect();             // the link and the chip's identity, for every kind of job
    int runWithoutWriting();         // the jobs of JobMode other than Program, after detection
    int downloadImage();             // the download stage on the part's path
    int convertImage();              // the firmware file into image and imageBase
    int unlockProtectedChip();       // a protected chip erased, restarted and detected again
    // The stages of runStage's table, in the order a job may meet them.
    enum class Stage { Convert, OpenLink, Detect, CheckForVerify, Verify, BlankCheck, Read, Unlock, Erase, Download,
                       VerifyWritten };
    int runStage(Stage stage);       // start text, the work, the failure text
    // How the image goes in, chosen once after detection.
    enum class WritePath { NewBoot, RamLoader, RomWrite };
    WritePath writePath = WritePath::RamLoader;
    void stageFailed(const QString &message);  // the stage's failure text, unless cancelled
    void endWithSuccess();
    void endWithFailure(int code);
    void endAfterCancel();
    void endAfterInterrupt();
    int awaitAnswer();               // the operator's answer, or cancelled on request
    QSemaphore answerReady;
    std::atomic<bool> answerConfirmed{false};
    std::atomic<bool> awaitingAnswer{false};
    uint jobStartSecond = 0;
    uint32_t jobStartTicks = 0;
    std::unique_ptr<RecordStore> serialStore;  // open from the check stage to the job's end
};
