// SPDX-License-Identifier: GPL-2.0-or-later
// Turns an Intel HEX file into one contiguous binary image and its base address.
// The image, the base address, the load's error and the HEX reader are process-wide: every
// CHexBin shares them and they outlive the object until the next load replaces them.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class QIODevice;

// Results of a load; they are the HEX file group of the job's error codes (job/error_codes.h),
// repeated here because the image code depends on nothing above it.
enum HexLoadResult {
    HEX_LOAD_OK = 0,
    HEX_LOAD_OPEN_ERROR = 0x1000,       // the file cannot be opened
    HEX_LOAD_CHECKSUM_ERROR = 0x1001,   // a record's checksum does not match
    HEX_LOAD_LINE_LENGTH_ERROR = 0x1002,  // a record ends before its byte count
    HEX_LOAD_TOO_LARGE = 0x1003,        // a record lies too far from the rest of the image
    HEX_LOAD_NO_DATA = 0x1004,          // the file holds no data record
};

class CHexBin : public QObject {
    Q_OBJECT
public:
    explicit CHexBin(QObject *parent = nullptr);

    int LoadHex(const QString &path);          // a HexLoadResult: 0 or 0x1000..0x1004
    int LoadHexFromMemory(const QByteArray &text);  // same, fed from memory (tests, fuzzing)
    int LoadHexFrom(QIODevice &input);         // same, from an open device; a read error: 0x1000
    QByteArray GetBin() const;
    uint32_t GetBaseAddress() const;

    static bool CheckUniversalMarker(const QByteArray &image);
    static bool CheckUniversalHeader(const QByteArray &image);

    // Bytes that no record sets: the erased state of flash.
    static constexpr char HOLE_FILL = char(0xFF);
    // No record may grow the image beyond this; larger than the flash of any supported part.
    static constexpr uint32_t MAX_IMAGE_SIZE = 64u * 1024 * 1024;
    // hexBaseAddress while no data record has been placed.
    static constexpr uint32_t NO_BASE_ADDRESS = 0xFFFFFFFFu;

private:
    static void beginLoad();
    static int readFrom(QIODevice &input);
};
