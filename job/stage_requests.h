// SPDX-License-Identifier: GPL-2.0-or-later
// The stages that write and check the flash, as functions of the channel, the part and their
// own request; each says what it did through its result and its out-parameters. The job
// (isp_thread.h) calls them with its own state; a test can call them on a channel of its own.
#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

class IspChannel;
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
