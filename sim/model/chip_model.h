// SPDX-License-Identifier: GPL-2.0-or-later
// The simulated chip models: memory map, flash sectors, part ID and the ISP rules that differ
// between NXP families. Values from the NXP user manuals (UM10139, UM10211, UM10161, UM10114,
// UM10503, UM10360) as summarised in the team's chip facts page.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/cpu/chip_bus.h"

namespace lpcsim {

struct BankLayout {
    std::string name;                  // "flash", "bankA", "bankB"
    uint32_t base = 0;
    std::vector<uint32_t> sectorSizes; // in sector order from base
};

struct RamLayout {
    uint32_t base = 0;
    uint32_t size = 0;
};

// One row per model: everything that sets a family or part apart, for the ROM bootloader, the
// memories and the emulated core alike. A family's rows live beside its machine in
// sim/family/<family>/ (docs/adding-a-family.md); nothing else switches on the family.
struct ChipModel {
    std::string name;            // command-line name, e.g. "lpc2148"
    std::string summary;         // for --help, which adds the part ID and boot version
    CpuKind cpu = CpuKind::Arm7tdmi;  // Cortex-M: G takes T only
    MachineFactory machine = nullptr;  // what "G" runs on; nullptr: the chip cannot run programs
    uint32_t partId = 0;
    bool sendsFlashConfig = false;  // J answers a second line, IAP 54 a third word (LPC18xx/43xx)
    uint32_t flashConfig = 0;
    std::vector<BankLayout> banks;    // empty: no on-chip flash
    bool bankArgument = false;      // P/E/I and IAP 50/52/53 take a bank number (LPC18xx/43xx)
    bool iapInitFirst = false;      // IAP 49 exists and must precede the flash commands (LPC18xx/43xx)
    bool iapUniqueId = false;       // IAP 58 reads the unique ID (not on LPC21xx/22xx/23xx/24xx)
    std::vector<RamLayout> ram;
    uint32_t ispWorkspaceLow = 0;   // RAM the ROM bootloader itself uses
    uint32_t ispWorkspaceHigh = 0;  // exclusive
    // The ROM's ISP stack lies kIspStackBytes deep below the top kFlashCommandBytes of the first
    // RAM block, which the flash commands use (LPC21xx/22xx/23xx UM10139/UM10211, LPC17xx
    // UM10360, LPC11xx/13xx UM10398/UM10375, LPC18xx/43xx UM10503/UM10430).
    bool ispStackAtTop = false;
    std::vector<uint32_t> copySizes;  // allowed byte counts of C / IAP 51
    uint32_t copyAlign = 256;         // flash destination boundary of C / IAP 51
    uint8_t bootMajor = 0;
    uint8_t bootMinor = 0;
    bool hasSerialCommand = false;  // N
    bool vectorsRemapped = false;   // ARM7: ISP sees the boot block's 64 bytes at 0
    // Cortex-M: the boot ROM (at bootRomBase) shows its first romWindowBytes at address 0 while
    // the memory map register is in boot mode, as the ROM leaves it for its ISP; 0: no window.
    uint32_t bootRomBase = 0;
    uint32_t romWindowBytes = 0;
    uint32_t checksumSlot = 0x14;   // offset of the vector checksum word
    bool externalFlash = false;     // SST39VF on EMC bank 0 at 0x80000000
    uint8_t sstDeviceId = 0;
    bool newBoot = false;           // answers with the new boot instead of the NXP ROM
    bool binaryData = false;        // W and R carry plain bytes: no UU lines, no checksums (LPC8xx)
    uint32_t pageBytes = 0;         // X erases flash pages of this size (LPC8xx); 0: no X
    bool readCrc = false;           // S <address> <bytes> answers a CRC-32 of the memory (LPC8xx)
    // Flash timing (data sheets): one erase operation, whatever number of consecutive sectors it
    // covers, and the programming of one unit; a copy takes one unit time per started unit.
    uint32_t eraseMicros = 0;
    uint32_t programUnitBytes = 256;
    uint32_t programUnitMicros = 0;
    uint32_t maxCoreClockHz = 0;    // the data sheet's highest core clock; 0: not checked
    // Code read protection: the CRP word's offset from the start of the bank the ROM boots from
    // (0: the model has none), whether the ROM knows NO_ISP, and the lowest RAM address W may
    // write under CRP1.
    uint32_t crpOffset = 0;
    bool knowsNoIsp = false;
    uint32_t crp1WriteFloor = 0;
};

// "RAM used by ISP command handler": the flash commands use the top 32 bytes of the on-chip RAM,
// the ISP stack at most 256 bytes below them.
constexpr uint32_t kFlashCommandBytes = 32;
constexpr uint32_t kIspStackBytes = 256;
// ARM7: the boot block's exception vectors the ISP shows at 0 (UM10139, ISP Compare: "the first
// 64 bytes are re-mapped").
constexpr uint32_t kBootBlockVectorBytes = 64;

// Bytes at address 0 whose reads (R, M, S) show the boot ROM instead of the flash while ISP
// runs: the ARM7 boot block's vectors where the flash starts at 0, a Cortex-M ROM's window, or 0.
uint32_t ispWindowBytes(const ChipModel &model);

// For the families' rows: a flash layout from runs of (count, bytes) sectors, and the machine
// a row names, which a build without the emulated core (and the cross-check, which compares
// the rows alone) does not have: "G" is then answered and the chip reports that it cannot run
// the program.
std::vector<uint32_t> sectors(std::initializer_list<std::pair<uint32_t, uint32_t>> runs);
constexpr uint32_t kKiB = 1024;
#ifdef LPCSIM_HAVE_CPU
#define LPCSIM_MACHINE(factory) factory
#else
#define LPCSIM_MACHINE(factory) nullptr
#endif

// Every model, in the order --help lists them; --chip takes their names.
const std::vector<ChipModel> &chipModels();
std::vector<std::string> chipModelNames();
// Returns false for an unknown model name.
bool findChipModel(const std::string &name, ChipModel *model);

// The core's view of the model's family.
CoreFamily coreFamily(const ChipModel &model);

// Defined with the LPC2xxx rows (the LPC2220 board's SST39VF): 0 for an unknown device code.
uint32_t sstSizeForDevice(uint8_t deviceId);

// LPC18xx/43xx: make the model the sibling with that flash configuration (J's second word and
// IAP 54's third: 0x00 2 x 512 KiB, 0x22 2 x 384 KiB, 0x44 2 x 256 KiB, 0x80 bank A 512 KiB
// only). False for another value or a model without the word. Defined with the LPC18xx/43xx rows.
bool setFlashConfig(ChipModel *model, uint32_t config);

}  // namespace lpcsim
