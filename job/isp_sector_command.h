// SPDX-License-Identifier: GPL-2.0-or-later
// The ROM bootloader's sector commands, prepare (P) and erase (E): "P first last\r\n", with the
// bank after the sector numbers on the parts whose sectors count within a bank.
#pragma once
#include <cstddef>

// Writes the command line for sectors first..last of bank (0 = A) on catalogue row partIndex
// into out (size bytes, always terminated).
void formatSectorCommand(char *out, size_t size, char letter, int firstSector, int lastSector, int bank,
                         int partIndex);
