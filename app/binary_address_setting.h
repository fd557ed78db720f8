// SPDX-License-Identifier: GPL-2.0-or-later
// BINADDRESS in [General] of setting.ini: the address a raw binary image (.bin) goes to, in C
// notation (0x2000 or 8192). Without it a .bin file is refused with its own error.
#pragma once
#include "image/image_file.h"

RawAddress readBinaryAddress();
