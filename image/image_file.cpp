// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/image_file.h"

#include <QFile>
#include <QFileInfo>

#include "image/chexbin.h"
#include "image/elf_image.h"
#include "image/raw_image.h"

ImageKind imageKindOfPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("elf") || suffix == QLatin1String("axf") || suffix == QLatin1String("out"))
        return ImageKind::Elf;
    if (suffix == QLatin1String("bin"))
        return ImageKind::RawBinary;
    return ImageKind::IntelHex;
}

int loadImageFile(const QString &path, const RawAddress &raw, QByteArray *image, uint32_t *base)
{
    const ImageKind kind = imageKindOfPath(path);
    if (kind == ImageKind::IntelHex) {
        CHexBin hexBin;
        const int code = hexBin.LoadHex(path);
        if (code == HEX_LOAD_OK) {
            *image = hexBin.GetBin();
            *base = hexBin.GetBaseAddress();
        }
        return code;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HEX_LOAD_OPEN_ERROR;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return HEX_LOAD_OPEN_ERROR;
    return kind == ImageKind::Elf ? loadElfImage(bytes, image, base)
                                  : loadRawImage(bytes, raw.given, raw.address, image, base);
}

int convertImageBytes(ImageKind kind, const QByteArray &bytes, const RawAddress &raw, QByteArray *image, uint32_t *base)
{
    if (kind == ImageKind::Elf)
        return loadElfImage(bytes, image, base);
    if (kind == ImageKind::RawBinary)
        return loadRawImage(bytes, raw.given, raw.address, image, base);
    CHexBin hexBin;
    const int code = hexBin.LoadHexFromMemory(bytes);
    if (code == HEX_LOAD_OK) {
        *image = hexBin.GetBin();
        *base = hexBin.GetBaseAddress();
    }
    return code;
}

QString imageFileFilter()
{
    return QStringLiteral("Firmware (*.hex *.h75 *.elf *.axf *.out *.bin);;Intel HEX (*.hex *.h75);;"
                          "ELF (*.elf *.axf *.out);;Raw binary (*.bin);;All files (*)");
}
