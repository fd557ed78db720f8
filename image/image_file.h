// SPDX-License-Identifier: GPL-2.0-or-later
// A firmware file of any kind the programmer takes, turned into the binary image and its base
// address: Intel HEX (CHexBin), ELF (elf_image.h) or a raw binary at an address (raw_image.h).
// The kind is the one the file's name claims; a file that is not what its name claims is
// refused with its own code. Everything after this works on the image alone.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

enum class ImageKind { IntelHex, Elf, RawBinary };

// Codes beyond HexLoadResult (chexbin.h), the same values as the job's (job/error_codes.h).
enum ImageLoadResult {
    IMAGE_LOAD_NOT_ELF = 0x1010,         // named as ELF, but not a 32-bit little-endian ARM ELF file
    IMAGE_LOAD_ELF_NO_LOAD = 0x1011,     // no loadable segment with bytes in the file, or unreadable
    IMAGE_LOAD_BIN_NO_ADDRESS = 0x1012,  // a raw binary without the address it goes to
    IMAGE_LOAD_NOT_BINARY = 0x1013,      // named as raw binary, but an ELF or Intel HEX file
};

// By the name's extension: .elf, .axf, .out ELF; .bin raw binary; anything else Intel HEX.
ImageKind imageKindOfPath(const QString &path);

// The address a raw binary goes to, when the operator gave one.
struct RawAddress {
    bool given = false;
    uint32_t address = 0;
};

// 0 or a code of the file group; image and base only on 0. The HEX reader's state is
// process-wide (chexbin.h): this must not run while another conversion runs.
int loadImageFile(const QString &path, const RawAddress &raw, QByteArray *image, uint32_t *base);

// The same from the file's bytes, read already.
int convertImageBytes(ImageKind kind, const QByteArray &bytes, const RawAddress &raw, QByteArray *image, uint32_t *base);

// The file dialog's filter for every kind, then each on its own.
QString imageFileFilter();
