// SPDX-License-Identifier: GPL-2.0-or-later
// Serial numbers in setting.ini: the plan in [Serial], and in [General] STORE (the record
// store; default corvane.db beside setting.ini) and BENCH (this bench's name in the records;
// default the host name). Read at each press of Program, so an edited file takes effect.
#pragma once
#include <QString>
#include <memory>

#include "store/store_location.h"

struct SerialPlan;

struct SerialSettings {
    std::shared_ptr<const SerialPlan> plan;  // null: no [Serial] section
    QString problem;                         // a plan or STORE that cannot be read
    StoreLocation store;
    bool storeReadable = false;              // STORE names a store we can use
    QString bench;
};

SerialSettings readSerialSettings();
