// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/flash_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include "image/chexbin.h"  // HOLE_FILL
#include "image/hex_writer.h"

bool writeFlashFile(const QString &path, const std::vector<ISP_thread::FlashPiece> &pieces, QString *why)
{
    QByteArray content;
    if (QFileInfo(path).suffix().compare(QLatin1String("hex"), Qt::CaseInsensitive) == 0) {
        std::vector<MemoryPiece> memory;
        for (const ISP_thread::FlashPiece &piece : pieces)
            memory.push_back({piece.address, piece.bytes});
        content = intelHexText(memory);
    } else if (!pieces.empty()) {
        uint64_t low = UINT64_MAX, high = 0, read = 0;
        for (const ISP_thread::FlashPiece &piece : pieces) {
            read += uint64_t(piece.bytes.size());
            low = qMin<uint64_t>(low, piece.address);
            high = qMax<uint64_t>(high, uint64_t(piece.address) + uint64_t(piece.bytes.size()));
        }
        // Two banks of an LPC43xx lie 16 MiB apart: a raw file of both would be mostly filler.
        if (high - low > 2 * read) {
            *why = QStringLiteral("the banks lie too far apart for one raw file; read into a .hex file or give --range");
            return false;
        }
        content = QByteArray(int(high - low), CHexBin::HOLE_FILL);
        for (const ISP_thread::FlashPiece &piece : pieces)
            content.replace(int(piece.address - low), piece.bytes.size(), piece.bytes);
    }
    // Written whole or not at all: a backup cut short must not pass for one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    return true;
}
