// SPDX-License-Identifier: GPL-2.0-or-later
// Error codes of a programming job. 0 is success; the leading hex digit names the stage group.
#pragma once

enum JobError {
    JOB_OK = 0,
    // Not an error of the table: the job was stopped on request (requestCancel). No text.
    JOB_CANCELLED = -2,

    ERR_HEX_OPEN = 0x1000,
    ERR_HEX_CHECKSUM = 0x1001,
    ERR_HEX_LINE_LENGTH = 0x1002,
    ERR_HEX_TOO_LARGE = 0x1003,   // a record far outside the image (we refuse, never allocate)
    ERR_HEX_NO_DATA = 0x1004,     // not one data record: nothing to program
    ERR_HEX_CUT_SHORT = 0x1005,   // no end-of-file record: a truncated copy
    ERR_HEX_NOT_A_FILE = 0x1006,  // a FIFO, a device or a directory
    ERR_HEX_ELF = 0x1007,         // an ELF file given for the HEX file
    ERR_HEX_BINARY = 0x1008,      // raw binary given for the HEX file
    ERR_HEX_OVERLAP = 0x1009,     // two records give one address different data
    // ELF and raw binary images (image/elf_image.h, image/raw_image.h).
    ERR_IMAGE_NOT_ELF = 0x1010,         // named .elf/.axf but not an ELF file of a 32-bit ARM
    ERR_IMAGE_ELF_NO_LOAD = 0x1011,     // no loadable segment with bytes, or one libelf cannot read
    ERR_IMAGE_BIN_NO_ADDRESS = 0x1012,  // a raw binary needs the address it goes to
    ERR_IMAGE_NOT_BINARY = 0x1013,      // named .bin but an ELF or Intel HEX file

    ERR_DETECT_NO_DEVICE = 0x2000,
    ERR_DETECT_SYNC = 0x2001,
    ERR_DETECT_OSC = 0x2002,
    ERR_DETECT_BOOT_VERSION = 0x2003,
    ERR_DETECT_PART_ID = 0x2004,
    ERR_DETECT_UNSUPPORTED = 0x2005,
    ERR_DETECT_PROTECTED = 0x2006,  // code read protection on; programming it needs a full erase
    ERR_DETECT_NOT_EXPECTED = 0x2007,  // not the part EXPECT_PART / --expect-part names

    ERR_LINK_OPEN_SERIAL = 0x3000,
    ERR_LINK_OPEN_NET = 0x3001,
    ERR_LINK_TIMEOUT = 0x3002,
    ERR_LINK_OVERFLOW = 0x3003,

    ERR_LOADER_UNSUPPORTED = 0x4000,
    ERR_LOADER_CRC = 0x4001,
    ERR_LOADER_CRC_LAST = 0x4002,

    ERR_CHECK_NEEDS_NEW_BOOT = 0x5000,
    ERR_CHECK_NEEDS_ROM_BOOT = 0x5001,
    ERR_CHECK_PLATFORM = 0x5002,
    ERR_CHECK_INTERNAL = 0x5003,
    ERR_CHECK_QUESTION = 0x5004,  // no text: the operator has been asked
    ERR_CHECK_OUTSIDE_FLASH = 0x5005,  // the image does not lie wholly in the part's flash
    ERR_CHECK_LOCKS_CHIP = 0x5006,     // the image's CRP3/NO_ISP word would shut ISP for good
    // The image cannot start on the detected chip (refused before the erase; CHECK_VECTORS=0,
    // --no-vector-check let special images through).
    ERR_CHECK_WRONG_CORE = 0x5007,     // ARM7 code for a Cortex-M part, or the reverse
    ERR_CHECK_STACK_OUTSIDE_RAM = 0x5008,  // the initial stack pointer lies in none of its SRAM
    ERR_CHECK_RESET_VECTOR = 0x5009,   // reset vector without the Thumb bit, or outside the flash
    ERR_CHECK_READ_RANGE = 0x500A,     // the range to read lies not wholly in one flash bank
    ERR_CHECK_NEW_BOOT_READ = 0x500B,  // the new boot cannot read, blank-check or compare its flash

    ERR_FAST_UNTESTED = 0x6000,
    ERR_FAST_BANK = 0x6001,
    ERR_FAST_HEADER = 0x6002,
    ERR_FAST_DATA = 0x6003,

    ERR_ISP_UNLOCK = 0x7000,
    ERR_ISP_WRITE = 0x7001,
    ERR_ISP_PREPARE = 0x7002,
    ERR_ISP_ERASE = 0x7003,
    ERR_NEWBOOT_ERASE = 0x7004,
    ERR_ISP_BLANK_CHECK = 0x7005,  // the ROM refused its blank check (I)

    ERR_VERIFY_MISMATCH = 0x8000,   // the flash read back differs from the image
    ERR_VERIFY_NO_ANSWER = 0x8001,  // the chip gave no check value (or no data) of its flash
    ERR_READ_FAILED = 0x8002,       // reading the flash out failed (R refused, blocks lost)

    // Serial numbers: refused at the check stage (or when the number is reserved, just before
    // the erase), so a refused job has changed nothing on the chip.
    ERR_SERIAL_IN_CHECKSUM = 0x9000,  // the number would land in words a checksum covers
    ERR_SERIAL_OUTSIDE_IMAGE = 0x9001,
    ERR_SERIAL_USED_UP = 0x9002,
    ERR_SERIAL_STORE = 0x9003,        // the record store cannot be reached or refuses
    ERR_SERIAL_PLAN = 0x9004,         // the plan in setting.ini cannot be read
    ERR_SERIAL_NOT_RESERVED = 0x9005, // the image holds something other than 0xFF there
    ERR_SERIAL_UNALIGNED = 0x9006,    // the address does not suit the form's alignment
    ERR_SERIAL_SETS_CRP = 0x9007,     // the number would turn on code read protection
    ERR_SERIAL_OVERLAP = 0x9008,      // numbers another unnamed sequence of the store gave out
};

// The operator text of a code (UTF-8), or nullptr for a code without one (0, 0x5004, unknown).
const char *errorMessageUtf8(int code);
