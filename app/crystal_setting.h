// SPDX-License-Identifier: GPL-2.0-or-later
// The crystal on the chip's board, CRYSTAL in [General] of setting.ini, in kHz. The job names
// it in the synchronisation line and hands it to the RAM loaders.
#pragma once

// CRYSTAL when it holds a whole number of kHz the job accepts, else the job's default (12000).
// Writes the default into the file when the key is missing, so operators find it there.
int readCrystalKHz();
