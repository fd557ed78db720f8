// SPDX-License-Identifier: GPL-2.0-or-later
// What kind of firmware file a few of its first bytes show: Intel HEX, an ELF file, raw binary
// bytes, or some other text. The loaders ask this before they read, so a file of another kind
// gets its own answer instead of a HEX reader's confused one.
// Depends on nothing else in the program.
#pragma once
#include <QByteArray>

enum class ImageKind {
    IntelHex,   // text whose first record mark ':' comes before anything but blanks
    Elf,        // starts with 0x7F 'E' 'L' 'F' (the ELF identification, e_ident[EI_MAG0..3])
    RawBinary,  // bytes no text file holds: NUL or control characters other than blanks
    OtherText,  // text, but not (or not yet) Intel HEX: left to the HEX reader to judge
};

// head: the file's first bytes (a few hundred are plenty); an empty head is OtherText.
ImageKind sniffImageKind(const QByteArray &head);
