// SPDX-License-Identifier: GPL-2.0-or-later
// Serial numbers in setting.ini: the plan in [Serial], and the record store that STORE in
// [General] names (default corvane.db beside setting.ini). Read at each press of Program, so an
// edited file takes effect.
#pragma once
#include <QString>
#include <memory>

#include "settings/job_settings.h"
#include "store/store_location.h"

struct SerialPlan;

struct SerialSettings {
    std::shared_ptr<const SerialPlan> plan;  // null: no [Serial] section
    QString problem;                         // a plan or STORE that cannot be read
    StoreLocation store;
    bool storeReadable = false;              // STORE names a store we can use
};

// settings: the job settings already read from the file (its STORE).
SerialSettings readSerialSettings(const JobSettings &settings);
