// SPDX-License-Identifier: GPL-2.0-or-later
#include "image/elf_image.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <vector>

#include "image/chexbin.h"
#include "image/image_file.h"

namespace {

struct Segment {
    uint64_t address;  // physical (load) address
    uint64_t offset;   // in the file
    uint64_t size;     // bytes in the file
};

// The ELF handle of libelf, ended whatever way the load ends.
struct ElfHandle {
    Elf *elf = nullptr;
    ~ElfHandle()
    {
        if (elf)
            elf_end(elf);
    }
};

}  // namespace

int loadElfImage(const QByteArray &file, QByteArray *image, uint32_t *base)
{
    if (file.size() < EI_NIDENT || !file.startsWith(ELFMAG))
        return IMAGE_LOAD_NOT_ELF;
    if (elf_version(EV_CURRENT) == EV_NONE)
        return IMAGE_LOAD_ELF_NO_LOAD;
    // elf_memory reads the buffer in place; nothing here asks libelf to change it.
    ElfHandle handle;
    handle.elf = elf_memory(const_cast<char *>(file.constData()), size_t(file.size()));
    if (!handle.elf || elf_kind(handle.elf) != ELF_K_ELF)
        return IMAGE_LOAD_NOT_ELF;
    GElf_Ehdr header;
    if (!gelf_getehdr(handle.elf, &header))
        return IMAGE_LOAD_NOT_ELF;
    // Every LPC core is a little-endian 32-bit ARM.
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != EM_ARM)
        return IMAGE_LOAD_NOT_ELF;

    size_t count = 0;
    if (elf_getphdrnum(handle.elf, &count) != 0)
        return IMAGE_LOAD_ELF_NO_LOAD;
    std::vector<Segment> segments;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr program;
        if (!gelf_getphdr(handle.elf, int(i), &program))
            return IMAGE_LOAD_ELF_NO_LOAD;
        // Only what the file carries is programmed: .bss and stacks (memory size beyond the
        // file size) are the start-up code's to clear.
        if (program.p_type != PT_LOAD || program.p_filesz == 0)
            continue;
        if (program.p_offset > uint64_t(file.size()) || program.p_filesz > uint64_t(file.size()) - program.p_offset)
            return IMAGE_LOAD_ELF_NO_LOAD;
        segments.push_back({program.p_paddr, program.p_offset, program.p_filesz});
    }
    if (segments.empty())
        return IMAGE_LOAD_ELF_NO_LOAD;

    uint64_t low = UINT64_MAX, high = 0;
    for (const Segment &segment : segments) {
        low = std::min(low, segment.address);
        high = std::max(high, segment.address + segment.size);
    }
    if (high - low > CHexBin::MAX_IMAGE_SIZE || high > (uint64_t(1) << 32))
        return HEX_LOAD_TOO_LARGE;
    QByteArray bytes(int(high - low), CHexBin::HOLE_FILL);
    for (const Segment &segment : segments)
        std::copy_n(file.constData() + segment.offset, segment.size, bytes.data() + (segment.address - low));
    *image = bytes;
    *base = uint32_t(low);
    return HEX_LOAD_OK;
}
