// SPDX-License-Identifier: GPL-2.0-or-later
// Turns an Intel HEX file into one contiguous binary image and its base address.
// The image, the base address, the load's error and the HEX reader are process-wide: every
// CHexBin shares them and they outlive the object until the next load replaces them.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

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
    HEX_LOAD_CUT_SHORT = 0x1005,        // data, but no end-of-file record: a truncated copy
    HEX_LOAD_NOT_A_FILE = 0x1006,       // a FIFO, a device, a directory: nothing to convert
    HEX_LOAD_ELF = 0x1007,              // an ELF file, not Intel HEX
    HEX_LOAD_BINARY = 0x1008,           // raw binary bytes, not Intel HEX
    HEX_LOAD_OVERLAP = 0x1009,          // two records give one address different data
    // Stopped on request (the stop callback said so); the job's JOB_CANCELLED.
    HEX_LOAD_CANCELLED = -2,
};

class CHexBin : public QObject {
    Q_OBJECT
public:
    explicit CHexBin(QObject *parent = nullptr);

    // Asked between pieces of the input; true ends the load with HEX_LOAD_CANCELLED.
    using StopRequest = std::function<bool()>;

    int LoadHex(const QString &path, const StopRequest &stop = {});  // a HexLoadResult
    int LoadHexFromMemory(const QByteArray &text);  // same, fed from memory (tests, fuzzing)
    // Same, from an open device; a read error: 0x1000.
    int LoadHexFrom(QIODevice &input, const StopRequest &stop = {});
    // After HEX_LOAD_OVERLAP: the lines (from 1) of the two records that disagree. The earlier
    // line is 0 when the input could not be read again to find it.
    static void GetOverlapLines(int *earlier, int *later);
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
    static int readFrom(QIODevice &input, const StopRequest &stop);
    static void findOverlapEarlierLine(QIODevice &input);
};
