// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/image_kind.h"

namespace {

// Bytes a text file may hold below 0x20: TAB, LF, VT, FF, CR, and the SUB (0x1A) that old
// DOS tools put at a text file's end.
bool isTextControl(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

}  // namespace

ImageKind sniffImageKind(const QByteArray &head)
{
    if (head.startsWith("\x7F" "ELF"))
        return ImageKind::Elf;
    for (const char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && !isTextControl(c)) || c == 0x7F)
            return ImageKind::RawBinary;
    }
    // A UTF-8 byte order mark, which some editors write, is no content.
    int at = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < head.size() && (head.at(at) == ' ' || isTextControl(static_cast<unsigned char>(head.at(at)))))
        ++at;
    return at < head.size() && head.at(at) == ':' ? ImageKind::IntelHex : ImageKind::OtherText;
}
