#pragma once

#include <QList>
#include <QString>

namespace corvane::ctl {

// Finds what will never sound in the data folder `dir`:
// - time fields that are neither "未设定" nor a clock text hh:mm:ss;
// - time fields that sound although a line break or blank follows the time
//   (named so, never printed raw);
// - music and news items with a time but whose file does not exist
//   (relative paths count from `dir`, where corvane runs);
// - bugle-call files missing from `dir`;
// - seconds for which more than one item is set: the matcher opens them one
//   after the other (or skips all but one), so only the last is heard;
// - field files that exist but cannot be read.
// One line of text per finding, for the weekdays given; empty when all is
// well.
QStringList checkSchedule(const QString &dir, const QList<int> &weekdays);

} // namespace corvane::ctl
