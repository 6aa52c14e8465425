#pragma once

#include "scheduletsv.h"

#include <QList>
#include <QString>

namespace corvane {
class ScheduleFiles;
class ScheduleTable;
}

namespace corvane::ctl {

// Loads the 55 fields of `weekday` into `table` (fields whose file is missing
// keep their text). Fields whose file exists but cannot be read are listed
// in `unreadable`, so a damaged file is never mistaken for an unset field.
void loadDay(const ScheduleFiles &files, ScheduleTable &table, int weekday, QList<int> &unreadable);

// Writes every value, or none of them: each new file is first written in
// full beside its target under a temporary name, and only once all are on
// disk are they renamed over their targets. Creates the setup folder when
// it is missing. On failure `error` says why and the old files stand.
bool writeFields(const ScheduleFiles &files, const QList<FieldValue> &values, QString &error);

} // namespace corvane::ctl
