// SPDX-License-Identifier: GPL-2.0-or-later
// Every family of the simulated chip, each in its own folder: the machine "G" runs on and the
// model rows that name it. The model table (sim/model/chip_model.cpp) and the emulated core's
// tests take them from here.
#pragma once

#include "sim/family/lpc11xx/lpc11xx.h"
#include "sim/family/lpc17xx/lpc17xx.h"
#include "sim/family/lpc2xxx/lpc2xxx.h"
#include "sim/family/lpc43xx/lpc43xx.h"
#include "sim/family/lpc8xx/lpc8xx.h"
