// SPDX-License-Identifier: GPL-2.0-or-later
// A small ELF32 executable built in memory, written here from the ELF format's published layout
// (header, program headers, segment bytes) without libelf, so the image reader is held against
// an independent writer.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace elf_file {

constexpr uint32_t PT_LOAD_TYPE = 1;
constexpr uint32_t PT_NOTE_TYPE = 4;
constexpr uint16_t MACHINE_ARM = 40;
constexpr uint16_t MACHINE_X86 = 3;

struct Segment {
    uint32_t type;
    uint32_t virtualAddress;   // where it runs
    uint32_t physicalAddress;  // where it is loaded (the flash for initialised data)
    QByteArray bytes;          // the file's bytes of it
    uint32_t memorySize;       // at least bytes.size(); more for .bss
};

inline void put(QByteArray &out, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

inline QByteArray build(const std::vector<Segment> &segments, uint16_t machine = MACHINE_ARM)
{
    constexpr int HEADER = 52, PROGRAM_HEADER = 32;
    QByteArray out("\x7F" "ELF", 4);
    out.append(char(1)).append(char(1)).append(char(1));  // 32-bit, little-endian, version 1
    out.append(QByteArray(9, '\0'));
    put(out, 2, 2);  // executable
    put(out, machine, 2);
    put(out, 1, 4);
    put(out, segments.empty() ? 0 : segments.front().virtualAddress, 4);  // entry
    put(out, HEADER, 4);                                                   // program headers
    put(out, 0, 4);                                                        // no sections
    put(out, 0x05000000, 4);                                               // EABI 5
    put(out, HEADER, 2);
    put(out, PROGRAM_HEADER, 2);
    put(out, segments.size(), 2);
    put(out, 40, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    uint32_t offset = uint32_t(HEADER + PROGRAM_HEADER * segments.size());
    for (const Segment &s : segments) {
        put(out, s.type, 4);
        put(out, offset, 4);
        put(out, s.virtualAddress, 4);
        put(out, s.physicalAddress, 4);
        put(out, uint32_t(s.bytes.size()), 4);
        put(out, s.memorySize, 4);
        put(out, 6, 4);  // read, write
        put(out, 4, 4);
        offset += uint32_t(s.bytes.size());
    }
    for (const Segment &s : segments)
        out.append(s.bytes);
    return out;
}

}  // namespace elf_file
