#pragma once

#include "filewriter.h"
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

// Writes every value, or none of them, as one FileWriter write: each new
// file is first written in full beside its target, and only once all are
// on disk are they renamed over their targets. Creates the setup folder
// when it is missing. A failure names the file and why; the old files
// stand byte for byte.
WriteResult writeFields(const ScheduleFiles &files, const QList<FieldValue> &values);

// The message for a failed write: "FILE: REASON; nothing was changed".
QString writeFailureText(const WriteResult &result);

} // namespace corvane::ctl
