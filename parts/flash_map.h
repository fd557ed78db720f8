// SPDX-License-Identifier: GPL-2.0-or-later
// Where a catalogue part's flash lies and how it is cut into sectors, from its row and its
// family's traits. Depends on nothing else in the program.
#pragma once
#include <cstdint>

// Bytes that ISP can program in one bank: the sum of the row's first sectorCount sector sizes.
// Less than the row's flash size where the boot ROM sits in the top of the array (LPC2148:
// 500 of 512 KiB). 0 for a part without flash.
uint32_t GetPartBankBytes(int index);
// 2 on the LPC18xx/43xx parts whose flash is two banks, else 1 (0 without flash).
int GetPartBankCount(int index);

// The flash bank that holds the address range [address, address + length): its number (0 = A)
// and its start address. False when the range is not wholly inside one bank of the part.
bool FindFlashBank(int index, uint32_t address, uint32_t length, int *bank, uint32_t *bankStart);

// The sector holding byte offset within a bank, or -1 past the programmable end.
int GetPartSectorAt(int index, uint32_t offset);
// Byte offset of a sector's start within its bank (sector == sectorCount gives the bank's end).
uint32_t GetPartSectorOffset(int index, int sector);
