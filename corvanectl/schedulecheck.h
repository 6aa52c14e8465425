#pragma once

#include <QList>
#include <QString>

namespace corvane {
class ClockSyncSource;
}

namespace corvane::ctl {

// Finds what will never sound in the data folder `dir`:
// - time fields that are neither "未设定" nor a clock text hh:mm:ss;
// - music and news items with a time but whose file does not exist
//   (relative paths count from `dir`, where corvane runs);
// - bugle-call files missing from `dir`;
// - seconds for which more than one item is set: the matcher opens them one
//   after the other (or skips all but one), so only the last is heard;
// - field files that exist but cannot be read.
// One line of text per finding, for the weekdays given; empty when all is
// well.
QStringList checkSchedule(const QString &dir, const QList<int> &weekdays);

// Whether the system clock is kept right by a time service: calls sound by
// this clock. One line when it is not synchronised, or when that cannot be
// told; empty when it is.
QStringList checkClockSync(const ClockSyncSource &source);

} // namespace corvane::ctl
