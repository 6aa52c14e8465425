#pragma once

#include "filewriter.h"
#include "passwordcheck.h"

#include <QString>

namespace corvane {

class ScheduleTable;

// The schedule's files below StartDir:
//   StartDir/setup/timer<i>_<d>.time   field i (0..54) of weekday d (1..7)
//   StartDir/setup/passwordfile.dat    the manual-mode password
// Each holds one field file. A failed load leaves the field as it was; a
// failed save leaves every old file byte for byte as it was and says which
// file failed and why.
class ScheduleFiles
{
public:
    explicit ScheduleFiles(const QString &startDir);

    QString startDir() const { return m_startDir; }
    QString setupDir() const;
    QString fieldPath(int index, int weekday) const;
    QString passwordPath() const;

    // Creates StartDir/setup; an existing folder or a failure is ignored.
    bool createSetupDir() const;

    bool loadField(ScheduleTable &table, int index, int weekday) const;
    WriteResult saveField(const ScheduleTable &table, int index, int weekday) const;
    // Fields 0..54 in ascending order; returns how many were loaded.
    int loadDay(ScheduleTable &table, int weekday) const;
    // Saves fields first..last (inclusive) as one write: all of them, or
    // none when any one fails.
    WriteResult saveFields(const ScheduleTable &table, int first, int last, int weekday) const;

    // The password file: missing (no password), usable, or there but not
    // to be trusted (manual mode stays locked). Never blocks.
    StoredPassword readPassword() const;

private:
    QString m_startDir;
};

} // namespace corvane
