// SPDX-License-Identifier: GPL-2.0-or-later
// The job driver: the fixed order of the stages, their messages to the window, and the two
// ways a job ends. Only this file turns an error code into output for the operator.
#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "image/chexbin.h"
#include "image/image_file.h"
#include "job/clock.h"
#include "job/error_codes.h"
#include "job/image_place.h"
#include "job/isp_thread.h"
#include "job/job_log.h"
#include "job/loader_choice.h"
#include "job/rom_read.h"
#include "parts/family_traits.h"
#include "job/read_protection.h"
#include "job/rom_speed.h"
#include "parts/lpc_parts.h"

namespace {

// Internal result of a job whose operator answered the check stage's question with Cancel.
// Not an error code: it never reaches errorText.
constexpr int CANCELLED_BY_OPERATOR = -1;

}  // namespace

ConvertedHex readAndConvertHex(const QString &path, const RawAddress &raw, const std::function<bool()> &stop)
{
    // The conversion's data is process-wide: this must not run while another job converts.
    ConvertedHex converted;
    // Checked before the open: opening a FIFO waits for a writer, and a device such as
    // /dev/zero never ends. Neither is a firmware file.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        converted.code = ERR_HEX_NOT_A_FILE;
        return converted;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        converted.code = ERR_HEX_OPEN;
        return converted;
    }
    const QByteArray text = file.readAll();
    file.close();
    converted.fileCrc32 = crc32Text(text);
    converted.fileSize = text.size();
    // An ELF file is taken as one whatever its name says; a raw binary needs its address, so
    // one given as a HEX file is refused with its own code by the HEX reader.
    ImageKind kind = imageKindOfPath(path);
    if (kind == ImageKind::IntelHex && text.startsWith("\x7f" "ELF"))
        kind = ImageKind::Elf;
    if (kind != ImageKind::IntelHex) {
        converted.code = convertImageBytes(kind, text, raw, &converted.bytes, &converted.base);
        return converted;
    }
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    CHexBin hexBin;
    converted.code = hexBin.LoadHexFrom(buffer, stop);
    if (converted.code == 0) {
        converted.bytes = hexBin.GetBin();
        converted.base = hexBin.GetBaseAddress();
    } else if (converted.code == ERR_HEX_OVERLAP) {
        CHexBin::GetOverlapLines(&converted.overlapEarlierLine, &converted.overlapLaterLine);
    }
    return converted;
}

std::shared_ptr<const ConvertedHex> convertHexFile(const QString &path, const RawAddress &raw,
                                                   const std::function<bool()> &stop)
{
    return std::make_shared<ConvertedHex>(readAndConvertHex(path, raw, stop));
}

// Kept out of error_text.cpp: that file is also built alone, with the error table only, and
// this reads a member of the job.
QString ISP_thread::failureText(int code, const QString &whenNoText) const
{
    QString text = errorText(code);
    if (text.isEmpty())
        text = whenNoText;
    if (errorDetail.isEmpty() || text.isEmpty())
        return errorDetail.isEmpty() ? text : errorDetail;
    //: the code's text, then what the job knows more about it
    return QCoreApplication::translate("ISP_thread", "%1：%2").arg(text, errorDetail);
}

bool ISP_thread::setupSerialJob(const QString &port, int baud, const QString &file)
{
    // A second press of Program can arrive before EnableControl(false) has greyed the
    // button; the running job's members must stay as they are.
    if (isRunning())
        return false;
    channel.clearCancel();
    portName = port;
    baudRate = baud;
    filePath = file;
    useNet = false;
    syncAttempts = 5000;
    loadDeviceDatabase();
    return true;
}

bool ISP_thread::setupNetJob(const QString &address, quint16 port, const QString &file)
{
    if (isRunning())
        return false;
    channel.clearCancel();
    netAddress = address;
    netPort = port;
    filePath = file;
    useNet = true;
    syncAttempts = 5;
    loadDeviceDatabase();
    return true;
}

bool ISP_thread::setFastBaud(qint32 baud)
{
    if (isRunning())
        return false;
    fastBaud = baud;
    return true;
}

void ISP_thread::continueAfterConfirm()
{
    if (!awaitingAnswer.exchange(false))
        return;
    answerConfirmed = true;
    answerReady.release();
}

void ISP_thread::cancelAfterQuestion()
{
    if (!awaitingAnswer.exchange(false))
        return;
    answerConfirmed = false;
    answerReady.release();
}

void ISP_thread::run()
{
    forgetChip();
    flashWritten = false;
    serialNumber = -1;
    serialText.clear();
    serialState.clear();
    serialStoreProblem.clear();
    serialRefused = false;
    jobRecordId = -1;
    imageCrp = -1;
    readPieces.clear();
    readThroughLoader = false;
    blankSectors.clear();
    firstDifference = -1;
    hexCrc32.clear();
    hexSize = -1;
    errorDetail.clear();
    compressedBlocks = 0;
    imageVerified = false;
    emit EnableControl(false);
    jobStartSecond = channel.clock().wallSeconds();
    jobStartTicks = channel.clock().ticks();

    const int code = runStages();
    lastSeconds = (channel.clock().ticks() - jobStartTicks) / 1000.0;
    settleSerialNumber(code == 0);
    // A stage the request cut short fails with whatever its last exchange gave; that code
    // says nothing about the chip, so the job ends as cancelled instead.
    if (code != 0 && cancelRequested()) {
        lastResult = JOB_CANCELLED;
        endAfterInterrupt();
        return;
    }
    lastResult = code == CANCELLED_BY_OPERATOR ? int(ERR_CHECK_QUESTION) : code;
    if (code == CANCELLED_BY_OPERATOR)
        errorDetail = tr("操作员在提问时选择了取消");  // the job log and the records say who stopped it
    if (code == 0)
        endWithSuccess();
    else if (code == CANCELLED_BY_OPERATOR)
        endAfterCancel();
    else
        endWithFailure(code);
}

int ISP_thread::runStages()
{
    if (jobMode == JobMode::BlankCheck || jobMode == JobMode::ReadFlash) {
        image.clear();
        imageBase = 0;
        universalImage = false;
        const int code = openAndDetect();
        return code != 0 ? code : runWithoutWriting();
    }
    if (const int code = runStage(Stage::Convert))
        return code;

    if (const int opened = openAndDetect())
        return opened;
    if (jobMode != JobMode::Program)
        return runWithoutWriting();

    if (cancelRequested())
        return JOB_CANCELLED;
    emit FindMessage(tr("检测程序..."));
    // Set before the check runs: the question it may emit can be answered at once.
    awaitingAnswer = true;
    const int code = checkStage(true);
    if (code == ERR_CHECK_QUESTION)
        return continueAfterAnswer();
    awaitingAnswer = false;
    if (code != 0)
        return code;
    return finishAfterCheck();
}

// The link opened and the chip identified; shared by every kind of job.
int ISP_thread::openAndDetect()
{
    if (const int code = runStage(Stage::OpenLink))
        return code;
    if (const int code = runStage(Stage::Detect))
        return code;
    qDebug().noquote().nospace() << "NXP bootloader, chip: "
                                 << (newBoot ? whoAreYouReply : QString::fromUtf8(DescribePart(partIndex)));
    // The one choice of how the image goes in; every later step follows it.
    if (newBoot)
        writePath = WritePath::NewBoot;
    else
        writePath = programPathForPart(partIndex) == ProgramPath::RomWrite ? WritePath::RomWrite : WritePath::RamLoader;
    return JOB_OK;
}

// The file is read once: what is converted and written is what the log and records name, even
// when the file is replaced while the job runs.
int ISP_thread::convertImage()
{
    const ConvertedHex own = convertedHex ? ConvertedHex()
                                          : readAndConvertHex(filePath, rawAddress, [this] { return cancelRequested(); });
    const ConvertedHex &converted = convertedHex ? *convertedHex : own;
    hexCrc32 = converted.fileCrc32;
    hexSize = converted.fileSize;
    if (const int code = converted.code) {
        if (code == ERR_HEX_OVERLAP)
            errorDetail = converted.overlapEarlierLine != 0
                              ? tr("第%1行和第%2行").arg(converted.overlapEarlierLine).arg(converted.overlapLaterLine)
                              : tr("第%1行").arg(converted.overlapLaterLine);
        return code;
    }
    // Shared bytes stay untouched: the check stage's first write gives this job its own copy.
    image = converted.bytes;
    imageBase = converted.base;
    universalImage = CHexBin::CheckUniversalMarker(image);
    // noquote/nospace: the lines read as plain sentences, "hex base address: 0x0".
    qDebug().noquote().nospace() << "hex base address: 0x" << QString::number(imageBase, 16);
    qDebug().noquote().nospace() << "bin file length: " << image.size();
    if (!universalImage)
        universalImage = CHexBin::CheckUniversalHeader(image);
    return JOB_OK;
}

// Verification alone, a blank check or a read: nothing is erased or written. The check stage
// runs for a verification, so the image is compared as a write would have left it (vector
// checksum, placement).
int ISP_thread::runWithoutWriting()
{
    if (newBoot) {
        // The new boot has no command that reads, compares or blank-checks its flash.
        stageFailed(tr("检测芯片...错误"));
        return ERR_CHECK_NEW_BOOT_READ;
    }
    if (chipProtected)
        return ERR_DETECT_PROTECTED;  // its ROM refuses R, I and S; nothing here may erase it
    // Reads through the ROM and our loader's own download go faster at the ROM's fastest speed.
    if (const int rc = raiseRomSpeed())
        return rc;
    switch (jobMode) {
    case JobMode::VerifyOnly:
        if (const int code = runStage(Stage::CheckForVerify))
            return code;
        return runStage(Stage::Verify);
    case JobMode::BlankCheck:
        return runStage(Stage::BlankCheck);
    case JobMode::ReadFlash:
        return runStage(Stage::Read);
    case JobMode::Program:
        break;
    }
    return ERR_CHECK_INTERNAL;
}

// The first pass asked the operator whether to program a chip whose stored ID differs from
// the image's. The link stays open and the chip stays in its bootloader while the question
// is on screen; the window stays disabled. Everything after the answer runs here, on the
// worker thread, so the window keeps drawing and shows the download's progress.
int ISP_thread::continueAfterAnswer()
{
    const int answer = awaitAnswer();
    if (answer != JOB_OK)
        return answer;

    jobStartSecond = channel.clock().wallSeconds();  // the operator's thinking time is not the job's time
    jobStartTicks = channel.clock().ticks();
    const int code = checkStage(false);
    if (code != 0)
        return code;
    return finishAfterCheck();
}

// JOB_OK for OK, CANCELLED_BY_OPERATOR for Cancel; a cancel request gives the question up.
int ISP_thread::awaitAnswer()
{
    while (!answerReady.tryAcquire(1, CANCEL_POLL_MS)) {
        if (!cancelRequested())
            continue;
        // An answer given at this very moment has left its permit: take it, so that the
        // next job's question does not find it.
        if (!awaitingAnswer.exchange(false))
            answerReady.acquire();
        return JOB_CANCELLED;
    }
    return answerConfirmed ? JOB_OK : CANCELLED_BY_OPERATOR;
}

int ISP_thread::checkStage(bool compareUid)
{
    int code = checkProgram(compareUid);
    if (code == ERR_CHECK_QUESTION)
        return code;
    // Refuse a chip that no path can program before its flash is erased.
    if (code == 0)
        code = checkLoaderSupport();
    // The number must fit the image and be there to take before anything is erased.
    if (code == 0)
        code = checkSerialPlan();
    if (code != 0)
        stageFailed(tr("检测程序...错误"));
    return code;
}

int ISP_thread::finishAfterCheck()
{
    if (cancelRequested())
        return JOB_CANCELLED;
    // The serial number is taken before anything on the chip changes (the unlock erases too):
    // a store that cannot give one leaves the chip as it was.
    int code = reserveSerialNumber();
    if (code != 0) {
        // A number the patched image refuses fails the check; a store that gives none, the erase.
        stageFailed(serialRefused ? tr("检测程序...错误") : tr("擦除芯片...错误"));
        return code;
    }
    // A protected chip the operator allowed to erase: all of its flash goes, then it restarts
    // and is programmed as a blank chip. A chip found protected only by a later refusal (its
    // ROM let the detection's probe through) is unlocked the same way, once.
    bool unlocked = false;
    for (;;) {
        if (chipProtected) {
            code = runStage(Stage::Unlock);
            unlocked = true;
            if (code != 0)
                return code;
            if (cancelRequested())
                return JOB_CANCELLED;
        }
        channel.forgetProtectionRefusal();
        code = programChip();
        if (code != ERR_DETECT_PROTECTED || !unlockErase || unlocked)
            break;
    }
    if (code == ERR_DETECT_PROTECTED && !unlockErase)
        qDebug().noquote() << "UNLOCK_ERASE=1 in [General] of setting.ini (corvane-cli --unlock-erase) erases all"
                           << "of its flash, removing the protection, and programs it";
    if (code != 0)
        return code;
    if (writePath != WritePath::RomWrite)
        fastEnd();
    return 0;
}

int ISP_thread::programChip()
{
    if (const int code = runStage(Stage::Erase))
        return code;
    if (const int code = runStage(Stage::Download))
        return code;
    // The new boot checks the image's own CRC-32 after FAST_END.
    if (verifyAfterWrite && writePath != WritePath::NewBoot)
        return runStage(Stage::VerifyWritten);
    return JOB_OK;
}

// For a chip detection found protected: every sector erased, then the restart that makes the
// blank chip an open one (the protection level is read at reset) and its detection again.
// 0x2006 on the network link, which cannot restart the chip (it is erased then; the next job
// finds it blank), and when the chip still reports protection afterwards.
int ISP_thread::unlockProtectedChip()
{
    if (const int code = eraseProtectedChip(channel, partIndex))
        return code;
    if (!channel.shape().resetIsOurs) {
        qDebug().noquote() << "code read protection: every sector erased, but the network programmer cannot"
                           << "restart the chip; restart it and run the job again: it is blank then";
        return ERR_DETECT_PROTECTED;
    }
    qDebug().noquote() << "code read protection: every sector erased; restarting the chip into its bootloader";
    closeLink();
    if (cancelRequested())
        return JOB_CANCELLED;
    if (const int code = openLink())
        return code;
    if (const int code = detectChip())
        return code;
    if (chipProtected) {
        qDebug().noquote() << "code read protection: the chip still reports protection after the erase and"
                           << "the reset sequence";
        return ERR_DETECT_PROTECTED;
    }
    return JOB_OK;
}

// Older LPC21xx/22xx ROMs with a single protection level may answer the detection's Compare
// on a protected chip; the protection then shows as CODE_READ_PROTECTION_ENABLED (19) to a
// later W, P, E, C, G or R. The stage's own code would name a write or verification fault
// that is none: the job ends as detection ends on a protected chip.
int ISP_thread::protectionFoundLate(int code)
{
    if (code == JOB_OK || code == JOB_CANCELLED || !channel.protectionRefused())
        return code;
    qDebug().noquote() << "chip: code read protection on (the ROM answered 19, CODE_READ_PROTECTION_ENABLED,"
                       << "although it let the detection's Compare through)";
    chipProtected = true;
    return ERR_DETECT_PROTECTED;
}

// The ROM at the fastest speed it takes and the line carries. A speed the line does not carry
// leaves the ROM deaf at it: the chip is restarted into its bootloader and detected again here.
int ISP_thread::raiseRomSpeed()
{
    if (!channel.shape().speedIsOurs)
        return JOB_OK;
    const auto restart = [this]() -> int {
        closeLink();
        if (cancelRequested())
            return JOB_CANCELLED;
        if (const int code = openLink())
            return code;
        return detectChip();
    };
    return ::raiseRomSpeed(channel, romSpeedsFor(GetPartTraits(partIndex), crystalKHz, baudRate), baudRate, restart,
                           &romBaudInUse);
}

// The path chosen after detection: the new boot and our RAM loaders take the fast download,
// the other parts the ROM's own write commands. A fast download's FAST_END is left to the
// caller, so the loader can still be asked to verify.
int ISP_thread::downloadImage()
{
    firstDifference = -1;
    switch (writePath) {
    case WritePath::NewBoot:
        return fastSendImage();
    case WritePath::RomWrite:
        return romWrite();
    case WritePath::RamLoader:
        break;
    }
    const int code = downloadLoader();
    return code != 0 ? code : fastSendImage();
}

// Every stage the driver runs: what the operator reads while it runs and when it fails, and
// its work. Stages after a step the operator waits on look for a cancel request first.
int ISP_thread::runStage(Stage stage)
{
    struct Row {
        Stage stage;
        const char *running;
        const char *failed;
        bool cancelFirst;
        int (*work)(ISP_thread &job);
    };
    static const Row rows[] = {
        {Stage::Convert, QT_TRANSLATE_NOOP("ISP_thread", "文件转换..."), QT_TRANSLATE_NOOP("ISP_thread", "文件转换...错误"),
         false, [](ISP_thread &job) { return job.convertImage(); }},
        {Stage::OpenLink, QT_TRANSLATE_NOOP("ISP_thread", "打开端口..."), QT_TRANSLATE_NOOP("ISP_thread", "打开端口...错误"),
         true, [](ISP_thread &job) { return job.openLink(); }},
        {Stage::Detect, QT_TRANSLATE_NOOP("ISP_thread", "检测芯片..."), QT_TRANSLATE_NOOP("ISP_thread", "检测芯片...错误"),
         true, [](ISP_thread &job) { return job.detectChip(); }},
        // The image is compared, never written: a CRP3 image is checked like any other.
        {Stage::CheckForVerify, QT_TRANSLATE_NOOP("ISP_thread", "检测程序..."),
         QT_TRANSLATE_NOOP("ISP_thread", "检测程序...错误"), true,
         [](ISP_thread &job) {
             const bool allowed = job.allowLock;
             job.allowLock = true;
             int code = job.checkProgram(false);
             job.allowLock = allowed;
             if (code == JOB_OK && !placeOfImage(job.partIndex, job.imageBase, job.image).inside)
                 code = ERR_CHECK_OUTSIDE_FLASH;
             return code;
         }},
        {Stage::Verify, QT_TRANSLATE_NOOP("ISP_thread", "校验..."), QT_TRANSLATE_NOOP("ISP_thread", "校验...错误"), true,
         [](ISP_thread &job) { return job.verifyFlash(); }},
        {Stage::BlankCheck, QT_TRANSLATE_NOOP("ISP_thread", "查空..."), QT_TRANSLATE_NOOP("ISP_thread", "查空...错误"),
         false, [](ISP_thread &job) { return job.blankCheckFlash(); }},
        {Stage::Read, QT_TRANSLATE_NOOP("ISP_thread", "读出..."), QT_TRANSLATE_NOOP("ISP_thread", "读出...错误"), false,
         [](ISP_thread &job) {
             const int code = job.readChipFlash();
             if (code == JOB_OK && job.readThroughLoader)
                 job.fastEnd();
             return code;
         }},
        {Stage::Unlock, QT_TRANSLATE_NOOP("ISP_thread", "解除读保护..."),
         QT_TRANSLATE_NOOP("ISP_thread", "解除读保护...错误"), false,
         [](ISP_thread &job) { return job.unlockProtectedChip(); }},
        {Stage::Erase, QT_TRANSLATE_NOOP("ISP_thread", "擦除芯片..."), QT_TRANSLATE_NOOP("ISP_thread", "擦除芯片...错误"),
         false, [](ISP_thread &job) { return job.protectionFoundLate(job.eraseChip()); }},
        {Stage::Download, QT_TRANSLATE_NOOP("ISP_thread", "程序下载..."), QT_TRANSLATE_NOOP("ISP_thread", "程序下载...错误"),
         true, [](ISP_thread &job) { return job.protectionFoundLate(job.downloadImage()); }},
        {Stage::VerifyWritten, QT_TRANSLATE_NOOP("ISP_thread", "校验..."), QT_TRANSLATE_NOOP("ISP_thread", "校验...错误"),
         true,
         [](ISP_thread &job) {
             const int code = job.protectionFoundLate(job.verifyFlash());
             job.imageVerified = code == JOB_OK;
             return code;
         }},
    };
    const Row &row = rows[int(stage)];
    Q_ASSERT(row.stage == stage);
    if (row.cancelFirst && cancelRequested())
        return JOB_CANCELLED;
    emit FindMessage(tr(row.running));
    const int code = row.work(*this);
    if (code != 0)
        stageFailed(tr(row.failed));
    return code;
}

// A stage that a cancel request cut short has not failed; the job's ending says what happened.
void ISP_thread::stageFailed(const QString &message)
{
    if (!cancelRequested())
        emit FindMessage(message);
}

void ISP_thread::endWithSuccess()
{
    closeLink();
    emit UpdateTime(channel.clock().wallSeconds() - jobStartSecond);
    emit EnableControl(true);
    emit ProgramFinished(false);
    switch (jobMode) {
    case JobMode::Program:
        // The last word the operator reads: whether the flash was also read back and found equal.
        emit FindMessage(imageVerified ? tr("程序下载...成功，已校验") : tr("程序下载...成功"));
        break;
    case JobMode::VerifyOnly:
        emit FindMessage(tr("校验...成功"));
        break;
    case JobMode::BlankCheck:
        emit FindMessage(tr("查空...成功"));
        break;
    case JobMode::ReadFlash:
        emit FindMessage(tr("读出...成功"));
        break;
    }
}

void ISP_thread::endWithFailure(int code)
{
    // Also after a failed open: closing a link that is not open only waits.
    closeLink();
    // A failed job took its time too; the operator compares it with a good one's.
    emit UpdateTime(channel.clock().wallSeconds() - jobStartSecond);
    emit DialogMessage(failureText(code));
    emit EnableControl(true);
}

// Cancel on the question: the chip is released into its application untouched, and since
// the operator chose this, no error box follows.
void ISP_thread::endAfterCancel()
{
    closeLink();
    emit FindMessage(tr("检测程序...错误"));
    emit EnableControl(true);
}

// Stopped on request: the chip is released and no error box follows; whoever asked knows why.
void ISP_thread::endAfterInterrupt()
{
    closeLink();
    emit EnableControl(true);
}
