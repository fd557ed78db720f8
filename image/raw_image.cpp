// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/raw_image.h"

#include "image/chexbin.h"
#include "image/image_file.h"

bool looksLikeElf(const QByteArray &file)
{
    return file.startsWith("\x7F" "ELF");
}

// Intel HEX text: a ':' record start after optional white space, and only the characters the
// records and their line ends use in the first lines.
bool looksLikeIntelHex(const QByteArray &file)
{
    const QByteArray head = file.left(256).trimmed();
    if (!head.startsWith(':'))
        return false;
    for (char c : head) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex && c != ':' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

int loadRawImage(const QByteArray &file, bool hasAddress, uint32_t address, QByteArray *image, uint32_t *base)
{
    if (looksLikeElf(file) || looksLikeIntelHex(file))
        return IMAGE_LOAD_NOT_BINARY;
    if (!hasAddress)
        return IMAGE_LOAD_BIN_NO_ADDRESS;
    if (file.isEmpty())
        return HEX_LOAD_NO_DATA;
    if (uint64_t(file.size()) > CHexBin::MAX_IMAGE_SIZE || uint64_t(address) + uint64_t(file.size()) > (uint64_t(1) << 32))
        return HEX_LOAD_TOO_LARGE;
    *image = file;
    *base = address;
    return HEX_LOAD_OK;
}
