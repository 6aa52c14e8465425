#pragma once

#include "mediacheck.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {
class ClockSyncSource;
}

namespace corvane::ctl {

// Finds what will never sound in the data folder `dir`:
// - time fields that are neither "未设定" nor a clock text hh:mm:ss;
// - time fields that sound although a line break or blank follows the time
//   (named so, never printed raw);
// - music and news items with a time whose file will not sound, found as
//   the player finds it (relative paths count from `dir`, where corvane
//   runs; drive paths from its drive folders): see MediaCheck;
// - bugle-call files missing from `dir`;
// - seconds for which more than one item is set: the matcher opens them one
//   after the other (or skips all but one), so only the last is heard;
// - field files that exist but cannot be read;
// - a password file that exists but cannot be used (manual mode stays
//   locked);
// - a recording folder in path.dat that the recorder cannot use: a Windows
//   path left by the old PC, a folder that is missing, not a folder or not
//   writable, with where to set another.
// One line of text per finding, for the weekdays given; a finding repeated
// on several weekdays is one line naming them ("星期一-星期五 (2-6) ...").
// Empty when all is well. A MIDI item counts as silent when none of `soundfontFolders` holds
// a soundfont.
QStringList checkSchedule(const QString &dir, const QList<int> &weekdays,
                          const QStringList &soundfontFolders = ctl::soundfontFolders());

// Whether the system clock is kept right by a time service: calls sound by
// this clock. One line when it is not synchronised, or when that cannot be
// told; empty when it is.
QStringList checkClockSync(const ClockSyncSource &source);

} // namespace corvane::ctl
