// Turns an Intel HEX file into one contiguous binary image and its base address.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class CHexBin : public QObject {
    Q_OBJECT
public:
    explicit CHexBin(QObject *parent = nullptr);

    int LoadHex(const QString &path);          // 0 or 0x1000..0x1003
    int LoadHexFromMemory(const QByteArray &text);  // same, fed from memory (tests, fuzzing)
    QByteArray GetBin() const;
    uint32_t GetBaseAddress() const;

    static bool CheckUniversalMarker(const QByteArray &image);
    static bool CheckUniversalHeader(const QByteArray &image);
};
