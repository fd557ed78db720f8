// SPDX-License-Identifier: GPL-2.0-or-later
// The job's settings from setting.ini ([General] and [Reset]), through the settings table.
// Read at each press of Program, so an edited file takes effect at the next chip; a value a
// key does not take keeps its default, with a warning in the debug output naming the key.
#pragma once
#include "settings/job_settings.h"

// CRYSTAL and NETSERVER are written into the file with their defaults when missing, so the
// operator finds them there to edit.
JobSettings readJobSettingsFile();
