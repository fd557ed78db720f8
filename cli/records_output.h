// SPDX-License-Identifier: GPL-2.0-or-later
// corvane-cli --records: the store's job rows as CSV (the job log's columns, then serial,
// serial_text, bench, user and store_time) or as one JSON array.
#pragma once
#include <QByteArray>
#include <QList>

#include "store/record_store.h"

QByteArray recordsCsv(const QList<JobRecord> &records);   // header line first, lines end in LF
QByteArray recordsJson(const QList<JobRecord> &records);  // one line
